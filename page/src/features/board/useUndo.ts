// How long a deleted task can be brought back, and Ctrl+Z for it anywhere on the board.
import { useEffect } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';

export const UNDO_MS = 5000;

// Text fields keep Ctrl+Z for their own text.
const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));

const isUndoKey = (e: KeyboardEvent) =>
  e.ctrlKey && !e.shiftKey && !e.altKey && !e.metaKey && (e.key === 'z' || e.key === 'Z' || e.code === 'KeyZ');

export function useUndo(model: BoardModel, deleted: Task | null): void {
  useEffect(() => {
    if (deleted === null) return;
    const timer = setTimeout(() => model.forgetDeleted(deleted), UNDO_MS);
    const onKeyDown = (e: KeyboardEvent) => {
      if (!isUndoKey(e) || typing(e.target)) return;
      e.preventDefault();
      void model.undoDelete();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [model, deleted]);
}
