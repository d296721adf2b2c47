import { memo } from 'preact/compat';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import type { HistorySection as Section } from './boardState';
import { TaskRow } from './TaskRow';

interface Props {
  section: Section;
  model: BoardModel;
  onDelete: (task: Task) => void;
}

function HistorySectionView({ section, model, onDelete }: Props) {
  const { groupId, name, color, tasks } = section;
  return (
    <div class="hist-section">
      <div class="hist-head">
        <span class="dot" style={{ background: color ?? 'var(--text-2)' }} />
        <span class="hist-name">{name}</span>
        <span class="hist-count">{tasks.length}</span>
        <span class="flex-spacer" />
        <button
          class="hist-clear"
          title={`清空「${name}」的全部已完成记录`}
          onClick={() => model.askConfirm({ kind: 'history-clear', groupId, name })}
        >
          清空
        </button>
      </div>
      {tasks.map((task) => (
        <TaskRow key={task.id} task={task} model={model} history onDelete={onDelete} />
      ))}
    </div>
  );
}

// Sections are rebuilt at every render; one whose head and rows are unchanged is not drawn again.
function sameSection(a: Props, b: Props): boolean {
  const x = a.section;
  const y = b.section;
  return (
    a.model === b.model &&
    a.onDelete === b.onDelete &&
    x.groupId === y.groupId &&
    x.name === y.name &&
    x.color === y.color &&
    x.tasks.length === y.tasks.length &&
    x.tasks.every((task, i) => task === y.tasks[i])
  );
}

export const HistorySection = memo(HistorySectionView, sameSection);
