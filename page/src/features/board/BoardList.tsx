import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { type BoardState, type Tab, visibleHistorySections, visibleOpenTasks } from './boardState';
import { HistorySection } from './HistorySection';
import { RowMenu } from './RowMenu';
import { TaskRow } from './TaskRow';
import { useFirstScreenful } from './useFirstScreenful';
import { useHistoryWindow } from './useHistoryWindow';

/** A row that a key sent away: the row at its place takes the focus once it has gone. */
interface Leaving {
  index: number;
  rows: number;
}

const rowsOf = (list: HTMLElement) => [...list.querySelectorAll<HTMLElement>('.task-item')];
const focusRow = (row: Element | undefined | null) => row?.querySelector<HTMLElement>('.checkbox')?.focus();
// The keys that open a focused element's context menu.
const isMenuKey = (e: KeyboardEvent) => e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey && !e.ctrlKey && !e.altKey);

// One list element for both tabs and every reload, so its scroll position survives a refresh; each
// tab has its own position, given back when the tab is shown again. While the history is searched
// (`search`: its words), `state.doneTasks` holds only the matches.
export function BoardList({ model, state, search = '' }: { model: BoardModel; state: BoardState; search?: string }) {
  const { tab, todayTasks, doneTasks, groups, selectedGroupId, editingId, rowMenu } = state;
  const list = useRef<HTMLDivElement>(null);
  const scrolled = useRef<Record<Tab, number>>({ todo: 0, history: 0 });
  const shownTab = useRef<Tab>(tab);
  const leaving = useRef<Leaving | null>(null);

  // A search shows its matches from the top; once it ends, the history is back where it was.
  const searchedFrom = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (search !== '') searchedFrom.current ??= scrolled.current.history;
    const top = search === '' ? searchedFrom.current : 0;
    if (search === '') searchedFrom.current = null;
    if (top === null) return;
    scrolled.current.history = top;
    if (list.current && shownTab.current === 'history') list.current.scrollTop = top;
  }, [search]);

  // Before the history window reads the scroll position for the rows it draws. A new list is at
  // the top already: setting it would force a layout of the page before its first frame.
  const mounted = useRef(false);
  useLayoutEffect(() => {
    shownTab.current = tab;
    leaving.current = null;
    const top = scrolled.current[tab];
    if (list.current && (mounted.current || top !== 0)) list.current.scrollTop = top;
    mounted.current = true;
  }, [tab]);

  // Recomputed only when their inputs change, so unchanged sections reach HistorySection as before.
  const openTasks = useMemo(() => visibleOpenTasks(state), [todayTasks, selectedGroupId]);
  const sections = useMemo(() => visibleHistorySections(state), [groups, doneTasks, selectedGroupId]);
  const counts = useMemo(() => sections.map((section) => section.tasks.length), [sections]);
  const { ranges, rowHeight } = useHistoryWindow(list, counts, tab === 'history');
  const openDrawn = useFirstScreenful(openTasks.length);
  const removeTodo = useMemo(() => (task: Task) => void model.removeTodoTask(task), [model]);
  const askDeleteDone = useMemo(() => (task: Task) => model.askConfirm({ kind: 'history-task', task }), [model]);

  // A row completed or deleted from the keyboard takes the focus with it; the next row gets it.
  useLayoutEffect(() => {
    const gone = leaving.current;
    if (!gone || !list.current) return;
    const rows = rowsOf(list.current);
    if (rows.length === gone.rows) return;
    leaving.current = null;
    const at = document.activeElement;
    if (at && at !== document.body) return;
    focusRow(rows[Math.min(gone.index, rows.length - 1)]);
  });

  const onKeyDown = (e: KeyboardEvent) => {
    const element = list.current;
    const row = (e.target as Element).closest<HTMLElement>('.task-item');
    if (!element || !row) return;
    const task = tab === 'todo' ? openTasks.find((t) => String(t.id) === row.dataset.taskId) : undefined;
    if (task && isMenuKey(e)) {
      e.preventDefault();
      const box = row.getBoundingClientRect();
      model.openRowMenu(task, box.left + 24, box.bottom);
      return;
    }
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const rows = rowsOf(element);
    const index = rows.indexOf(row);
    if (task && e.key === 'F2') {
      e.preventDefault();
      model.startEditing(task);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      focusRow(rows[index + (e.key === 'ArrowDown' ? 1 : -1)]);
    } else if (e.key === 'Delete') {
      e.preventDefault();
      leaving.current = { index, rows: rows.length };
      row.querySelector<HTMLElement>('.danger')?.click();
    }
  };

  // A click with no pointer behind it (detail 0) came from Enter or Space on a row's button.
  const onClick = (e: MouseEvent) => {
    const row = (e.target as Element).closest('.task-item');
    if (!list.current || !row || e.detail !== 0) return;
    const rows = rowsOf(list.current);
    leaving.current = { index: rows.indexOf(row as HTMLElement), rows: rows.length };
  };

  const onScroll = () => {
    if (list.current) scrolled.current[shownTab.current] = list.current.scrollTop;
  };

  let content;
  if (tab === 'todo') {
    content =
      openTasks.length === 0 ? (
        <div class="empty">今天没有待办 🎉</div>
      ) : (
        openTasks.slice(0, openDrawn).map((task) => (
          <TaskRow
            key={task.id}
            task={task}
            model={model}
            onDelete={removeTodo}
            editing={task.id === editingId}
          />
        ))
      );
  } else {
    content =
      (search ? sections.length === 0 : doneTasks.length === 0) ? (
        <div class="empty">{search ? '没有找到' : '还没有已完成记录'}</div>
      ) : (
        sections.map((section, i) => (
          <HistorySection
            key={section.groupId ?? 'ungrouped'}
            section={section}
            rows={ranges[i]}
            rowHeight={rowHeight}
            model={model}
            onDelete={askDeleteDone}
          />
        ))
      );
  }
  const rowWithId = (id: number) => list.current?.querySelector(`.task-item[data-task-id="${id}"]`);
  const menuTask = tab === 'todo' && rowMenu ? openTasks.find((t) => t.id === rowMenu.taskId) : undefined;
  return (
    <>
      <div
        class="list"
        ref={list}
        role={tab === 'todo' && openTasks.length > 0 ? 'list' : undefined}
        onKeyDown={onKeyDown}
        onClick={onClick}
        onScroll={onScroll}
      >
        {content}
      </div>
      {menuTask && rowMenu && (
        <RowMenu
          key={menuTask.id}
          task={menuTask}
          at={rowMenu}
          model={model}
          focusRow={() => focusRow(rowWithId(menuTask.id))}
          deleteRow={() => {
            // As its own delete button would: the row after it takes the focus.
            const row = rowWithId(menuTask.id);
            focusRow(row);
            row?.querySelector<HTMLElement>('.danger')?.click();
          }}
        />
      )}
    </>
  );
}
