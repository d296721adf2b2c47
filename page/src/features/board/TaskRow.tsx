import { memo } from 'preact/compat';
import { useRef } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { recurLabel } from './boardState';
import { CheckButton } from './CheckButton';
import { TaskEditor } from './TaskEditor';
import { useTooltipFollows } from './useTooltipFollows';

interface Props {
  task: Task;
  model: BoardModel;
  onDelete: (task: Task) => void;
  /** Whether its text is being edited. */
  editing?: boolean;
}

// Glyph buttons are named by their titles: a screen reader would otherwise read the glyph.
function TaskRowView({ task, model, onDelete, editing = false }: Props) {
  const done = task.done === 1;
  const urgent = task.urgent === 1;
  const open = !done;
  const urgentTitle = urgent ? '取消紧急' : '标记紧急';
  const recur = recurLabel(task.recur);
  const row = useRef<HTMLDivElement>(null);
  const urgentButton = useRef<HTMLButtonElement>(null);
  useTooltipFollows(urgentButton, urgentTitle);
  const focusRow = () => row.current?.querySelector<HTMLElement>('.checkbox')?.focus();
  return (
    <div
      ref={row}
      class={done ? 'task-item done' : 'task-item'}
      role="listitem"
      data-task-id={task.id}
      onContextMenu={
        open
          ? (e) => {
              e.preventDefault();
              model.openRowMenu(task, e.clientX, e.clientY);
            }
          : undefined
      }
    >
      <CheckButton task={task} model={model} />
      {urgent && <span class="urgent-dot" title="紧急" role="img" aria-label="紧急" />}
      {open && editing ? (
        <TaskEditor task={task} model={model} onClosed={focusRow} />
      ) : (
        <span class="task-content" title={task.content} onDblClick={open ? () => model.startEditing(task) : undefined}>
          {task.content}
        </span>
      )}
      {recur !== null && (
        <span class="recur-mark" title={recur} role="img" aria-label={recur}>
          🔁
        </span>
      )}
      <div class="task-actions">
        <button
          class={urgent ? 'icon-btn on' : 'icon-btn'}
          ref={urgentButton}
          title={urgentTitle}
          aria-label={urgentTitle}
          onClick={() => void model.toggleUrgent(task)}
        >
          ⚡
        </button>
        <button class="icon-btn danger" title="删除" aria-label="删除" onClick={() => onDelete(task)}>
          🗑
        </button>
      </div>
    </div>
  );
}

// A reload keeps unchanged rows as the same objects, so a shallow comparison skips them.
export const TaskRow = memo(TaskRowView);
