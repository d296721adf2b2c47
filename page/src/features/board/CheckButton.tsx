import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';

// A row's check box: named by the task's text, so a screen reader reads the task, not a glyph.
export function CheckButton({ task, model }: { task: Task; model: BoardModel }) {
  const done = task.done === 1;
  return (
    <button
      class={done ? 'checkbox checked' : 'checkbox'}
      role="checkbox"
      aria-checked={done}
      aria-label={task.content}
      title={done ? '标记未完成' : '标记完成'}
      onClick={() => void model.toggleDone(task)}
    >
      {done ? '✓' : ''}
    </button>
  );
}
