import { memo } from 'preact/compat';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { CheckButton } from './CheckButton';
import { dayLabel, parseCompletion } from './completedDay';

interface Props {
  task: Task;
  model: BoardModel;
  /** Local 'YYYY-MM-DD', for the label of today's completions. */
  today: string;
  onDelete: (task: Task) => void;
}

// A completed task: checking it reopens it. Glyph buttons are named by their titles.
function HistoryRowView({ task, model, today, onDelete }: Props) {
  const done = task.done === 1;
  const completed = parseCompletion(task.completed_at);
  return (
    <div class={done ? 'task-item done' : 'task-item'} role="listitem" data-task-id={task.id}>
      <CheckButton task={task} model={model} />
      {task.urgent === 1 && <span class="urgent-dot" title="紧急" role="img" aria-label="紧急" />}
      <span class="task-content" title={task.content}>
        {task.content}
      </span>
      {completed && (
        <span class="hist-day" title={`完成于 ${completed.day} ${completed.time}`.trimEnd()}>
          {dayLabel(completed.day, today)}
        </span>
      )}
      <div class="task-actions">
        <button class="icon-btn danger" title="删除" aria-label="删除" onClick={() => onDelete(task)}>
          🗑
        </button>
      </div>
    </div>
  );
}

// A reload keeps unchanged rows as the same objects, so a shallow comparison skips them.
export const HistoryRow = memo(HistoryRowView);
