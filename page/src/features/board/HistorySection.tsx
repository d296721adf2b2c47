import { memo } from 'preact/compat';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import type { HistorySection as Section } from './boardState';
import type { RowRange } from './historyWindow';
import { HistoryRow } from './HistoryRow';
import { useToday } from './useToday';

interface Props {
  section: Section;
  /** The rows drawn; blank space of `rowHeight` per row stands in for the others. */
  rows: RowRange;
  rowHeight: number;
  model: BoardModel;
  onDelete: (task: Task) => void;
}

function Space({ rows, rowHeight }: { rows: number; rowHeight: number }) {
  return <div aria-hidden="true" style={{ height: `${rows * rowHeight}px` }} />;
}

function HistorySectionView({ section, rows, rowHeight, model, onDelete }: Props) {
  const { groupId, name, color, tasks } = section;
  const today = useToday();
  return (
    <div class="hist-section" role="list" aria-label={name}>
      <div class="hist-head" role="presentation">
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
      {rows.first > 0 && <Space key="above" rows={rows.first} rowHeight={rowHeight} />}
      {tasks.slice(rows.first, rows.end).map((task) => (
        <HistoryRow key={task.id} task={task} model={model} today={today} onDelete={onDelete} />
      ))}
      {rows.end < tasks.length && <Space key="below" rows={tasks.length - rows.end} rowHeight={rowHeight} />}
    </div>
  );
}

// Sections are rebuilt at every render; one whose head, rows and drawn range are unchanged is not
// drawn again.
function sameSection(a: Props, b: Props): boolean {
  const x = a.section;
  const y = b.section;
  return (
    a.model === b.model &&
    a.onDelete === b.onDelete &&
    a.rows.first === b.rows.first &&
    a.rows.end === b.rows.end &&
    a.rowHeight === b.rowHeight &&
    x.groupId === y.groupId &&
    x.name === y.name &&
    x.color === y.color &&
    x.tasks.length === y.tasks.length &&
    x.tasks.every((task, i) => task === y.tasks[i])
  );
}

export const HistorySection = memo(HistorySectionView, sameSection);
