import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { RECUR_LABELS, type RowMenuAt } from './boardState';

interface Props {
  task: Task;
  at: RowMenuAt;
  model: BoardModel;
  /** Gives the focus back to the task's row. */
  focusRow: () => void;
  /** Deletes the task as its row's own delete button does. */
  deleteRow: () => void;
}

// Kept inside the window from the point it opened at, with this much room to the edge.
const EDGE = 4;

// A task's own menu: edit, how it recurs, delete. It takes the focus when it opens, moves it with
// the arrows, and gives it back to the row on Escape; a press anywhere else closes it.
export function RowMenu({ task, at, model, focusRow, deleteRow }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: at.x, top: at.y });

  useLayoutEffect(() => {
    const el = menu.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    setPlace({
      left: Math.max(EDGE, Math.min(at.x, window.innerWidth - width - EDGE)),
      top: Math.max(EDGE, Math.min(at.y, window.innerHeight - height - EDGE)),
    });
    if (!el.contains(document.activeElement)) el.querySelector<HTMLElement>('[role^="menuitem"]')?.focus();
  }, [at]);

  useLayoutEffect(() => {
    const outside = (e: Event) => {
      if (!(e.target instanceof Node) || !menu.current?.contains(e.target)) model.closeRowMenu();
    };
    // Captured, so a press that a row or a chip handles itself still closes the menu first.
    document.addEventListener('mousedown', outside, true);
    window.addEventListener('blur', outside);
    return () => {
      document.removeEventListener('mousedown', outside, true);
      window.removeEventListener('blur', outside);
    };
  }, [model]);

  const close = () => {
    model.closeRowMenu();
    focusRow();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? [])];
    const index = items.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => items[(to + items.length) % items.length]?.focus();
    e.stopPropagation();
    if (e.key === 'ArrowDown') move(index + 1);
    else if (e.key === 'ArrowUp') move(index < 0 ? -1 : index - 1);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(-1);
    else if (e.key === 'Escape' || e.key === 'Tab') close();
    else if (e.key === 'Enter' || e.key === ' ') (document.activeElement as HTMLElement | null)?.click();
    else return;
    e.preventDefault();
  };

  // Each choice gives the focus back to the row first, so that it is not lost with the menu.
  const choose = (run: () => void) => () => {
    focusRow();
    run();
  };

  const current = task.recur === 'daily' || task.recur === 'weekday' ? task.recur : null;
  return (
    <div
      ref={menu}
      class="row-menu"
      role="menu"
      aria-label={`「${task.content}」的操作`}
      style={{ left: `${place.left}px`, top: `${place.top}px` }}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      <button class="row-menu-item" role="menuitem" tabIndex={-1} onClick={() => model.startEditing(task)}>
        <span class="row-menu-mark" />
        编辑
      </button>
      <div class="row-menu-sep" role="separator" />
      {RECUR_LABELS.map(({ recur, label }) => (
        <button
          key={label}
          class={recur === current ? 'row-menu-item on' : 'row-menu-item'}
          role="menuitemradio"
          aria-checked={recur === current}
          tabIndex={-1}
          onClick={choose(() => void model.setRecur(task, recur))}
        >
          <span class="row-menu-mark">{recur === current ? '✓' : ''}</span>
          {label}
        </button>
      ))}
      <div class="row-menu-sep" role="separator" />
      <button class="row-menu-item danger" role="menuitem" tabIndex={-1} onClick={deleteRow}>
        <span class="row-menu-mark" />
        删除
      </button>
    </div>
  );
}
