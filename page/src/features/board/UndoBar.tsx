import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { shortText } from './boardState';
import { useUndo } from './useUndo';

// The button goes with the bar: the focus goes on to the row that came back.
function undo(model: BoardModel, task: Task): void {
  void model.undoDelete().then(() => {
    document.querySelector<HTMLElement>(`.task-item[data-task-id="${task.id}"] .checkbox`)?.focus();
  });
}

// The live region stays in the page, so the text put into it is announced; only its bar comes and
// goes.
export function UndoBar({ model, deleted }: { model: BoardModel; deleted: Task | null }) {
  useUndo(model, deleted);
  return (
    <div class="undo-region" role="status" aria-live="polite">
      {deleted !== null && (
        <div class="undo-bar" title={deleted.content}>
          <span class="undo-text">已删除「{shortText(deleted.content)}」</span>
          <button class="undo-btn" onClick={() => undo(model, deleted)}>
            撤销
          </button>
        </div>
      )}
    </div>
  );
}
