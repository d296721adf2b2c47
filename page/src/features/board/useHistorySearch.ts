// The history's search: whether its input is shown, the words typed, the completed tasks that hold
// them, and Ctrl+F to open it from anywhere on the board.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import type { Tab } from './boardState';
import { matchingTasks, sameOrNext, searchWords } from './historySearch';

export interface HistorySearchState {
  open: boolean;
  /** The words searched for, joined by one space; empty while nothing is searched for. */
  words: string;
  /** The completed tasks that hold every word, or all of them while there is none. */
  found: readonly Task[];
  input: { current: HTMLInputElement | null };
  button: { current: HTMLButtonElement | null };
  show: () => void;
  close: () => void;
  setQuery: (query: string) => void;
}

interface FocusBefore {
  element: HTMLElement;
  /** The history row it is in, and which of its controls. */
  taskId?: string;
  control?: string;
}

function focusBefore(element: HTMLElement): FocusBefore {
  const row = element.closest<HTMLElement>('[data-task-id]');
  if (!row) return { element };
  return { element, taskId: row.dataset.taskId, control: element.classList.contains('danger') ? '.danger' : '.checkbox' };
}

function findAgain(before: FocusBefore | null): HTMLElement | null {
  if (!before) return null;
  const { element, taskId, control } = before;
  if (element.isConnected && element !== document.body) return element;
  if (taskId === undefined || control === undefined || !/^\d+$/.test(taskId)) return null;
  return document.querySelector<HTMLElement>(`.hist-section [data-task-id="${taskId}"] ${control}`);
}

const isFindKey = (e: KeyboardEvent) =>
  e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey && (e.code === 'KeyF' || e.key.toLowerCase() === 'f');

export function useHistorySearch(
  model: BoardModel,
  tab: Tab,
  doneTasks: readonly Task[],
  dialogOpen: boolean,
): HistorySearchState {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  // Where the focus was before the search took it: a history row's control is found again by its
  // task, since the search may have taken the row out of the page meanwhile.
  const before = useRef<FocusBefore | null>(null);
  const givingBack = useRef(false);

  const words = useMemo(() => searchWords(query), [query]);
  // A keystroke that finds the same tasks as the last one hands on the same list.
  const last = useRef<readonly Task[]>(doneTasks);
  const found = useMemo(() => sameOrNext(last.current, matchingTasks(doneTasks, words)), [doneTasks, words]);
  last.current = found;

  const show = () => {
    const at = document.activeElement;
    if (at !== input.current) before.current = at instanceof HTMLElement ? focusBefore(at) : null;
    if (tab !== 'history') model.setTab('history');
    setOpen(true);
    input.current?.select();
  };

  const close = () => {
    setOpen(false);
    setQuery('');
    givingBack.current = true;
  };

  // The input takes the focus once it is shown; once it is gone, after the history is drawn in
  // full again, the focus goes back.
  useEffect(() => {
    if (open) {
      input.current?.focus();
      return;
    }
    if (!givingBack.current) return;
    givingBack.current = false;
    const back = before.current;
    before.current = null;
    (findAgain(back) ?? button.current)?.focus();
  }, [open]);

  // Leaving the history ends the search: coming back shows every completed task.
  useEffect(() => {
    if (tab !== 'history' && open) {
      setOpen(false);
      setQuery('');
      before.current = null;
    }
  }, [tab]);

  // The key listener stays for the board's life and reaches the current render through these.
  const latest = useRef(show);
  latest.current = show;
  const dialogOpenRef = useRef(dialogOpen);
  dialogOpenRef.current = dialogOpen;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isFindKey(e) || dialogOpenRef.current) return;
      e.preventDefault();
      latest.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  return { open, words: words.join(' '), found, input, button, show, close, setQuery };
}
