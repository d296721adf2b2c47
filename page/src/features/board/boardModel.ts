// The board's state and its actions, apart from any DOM: the view renders `state` and calls the
// actions. No failure is caught here: an action stops at the step that failed and its promise
// rejects, which is how a failure reaches the page's error overlay.
import type { Invoke, PinMode } from '../../lib/host/commands';
import type { TaskStore } from '../../lib/store/taskStore';
import type { Recur, Task, TaskGroup } from '../../lib/store/types';
import { type BoardState, type PendingConfirm, type Tab, initialBoardState, nextPinMode } from './boardState';
import { reuseRows } from '../../lib/store/sameRows';

export type BoardStore = Pick<
  TaskStore,
  | 'rollOverTasks'
  | 'listGroups'
  | 'listOpenTasksForToday'
  | 'listDoneTasks'
  | 'getSetting'
  | 'setSetting'
  | 'addTask'
  | 'addGroup'
  | 'deleteGroup'
  | 'setTaskDone'
  | 'setTaskUrgent'
  | 'deleteTask'
  | 'clearDoneTasks'
  | 'editTask'
  | 'setTaskRecur'
  | 'restoreTask'
>;

export interface BoardHost {
  invoke: Invoke;
}

export type BoardModel = ReturnType<typeof createBoardModel>;

export function createBoardModel(store: BoardStore, host: BoardHost) {
  let state: BoardState = initialBoardState;
  const listeners = new Set<() => void>();

  function update(patch: Partial<BoardState>): void {
    const keys = Object.keys(patch) as (keyof BoardState)[];
    if (keys.every((key) => state[key] === patch[key])) return;
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  }

  // The tab last asked for: the history tab is shown once its rows are read.
  let wantedTab: Tab = state.tab;

  /** Reads the completed tasks, replacing the held ones as soon as they come. */
  async function readHistory(): Promise<void> {
    const doneTasks = await store.listDoneTasks();
    update({ doneTasks: reuseRows(state.doneTasks, doneTasks) });
  }

  /** Shows `tab`. The history can hold thousands of rows, read only while it is shown; with
   * `early`, it is shown at once with what was read last, else once it is read afresh. */
  async function showTab(tab: Tab, early = false): Promise<void> {
    wantedTab = tab;
    if (tab === 'todo' || early) update({ tab });
    if (tab === 'todo') return;
    const doneTasks = await store.listDoneTasks();
    // Taken back to the todo tab meanwhile: the rows wait for the next time.
    if (wantedTab !== 'history') return;
    update({ doneTasks: reuseRows(state.doneTasks, doneTasks), tab });
  }

  /** Reloads every list shown (and the stored pin mode), each as soon as its read returns. */
  async function refresh(withRollOver = true): Promise<void> {
    if (withRollOver) {
      const rolled = await store.rollOverTasks();
      if (rolled > 0) update({ rolledCount: rolled });
    }
    const groups = await store.listGroups();
    update({ groups: reuseRows(state.groups, groups) });
    const todayTasks = await store.listOpenTasksForToday();
    update({ todayTasks: reuseRows(state.todayTasks, todayTasks) });
    if (wantedTab === 'history') await readHistory();
    const pinMode = await store.getSetting('pin_mode', 'none');
    update({ pinMode });
    // Sent as stored: the host treats a text outside the three modes as "none".
    if (pinMode !== 'none') await host.invoke('set_pin_mode', { mode: pinMode as PinMode });
  }

  const actions = {
    /** Shows `tab` at once (the history with the rows read last), then reads what it shows. */
    setTab(tab: Tab): Promise<void> {
      return showTab(tab, true);
    },
    /** The other tab; the history is shown with its rows read afresh. */
    toggleTab(): Promise<void> {
      return showTab(wantedTab === 'todo' ? 'history' : 'todo');
    },
    selectGroup(selectedGroupId: number | null) {
      update({ selectedGroupId });
    },
    setComposerText(composerText: string) {
      update({ composerText });
    },
    setNewGroupName(newGroupName: string) {
      update({ newGroupName });
    },
    startAddingGroup() {
      update({ addingGroup: true });
    },
    cancelAddingGroup() {
      update({ newGroupName: '', addingGroup: false });
    },
    closeBanner() {
      update({ rolledCount: 0 });
    },
    askConfirm(pendingConfirm: PendingConfirm) {
      update({ pendingConfirm });
    },
    dismissConfirm() {
      update({ pendingConfirm: null });
    },

    async submitComposer(): Promise<void> {
      if (state.tab !== 'todo') return;
      const text = state.composerText.trim();
      if (text === '') return;
      await store.addTask(text, state.selectedGroupId);
      update({ composerText: '' });
      await refresh(false);
    },
    async saveNewGroup(): Promise<void> {
      const name = state.newGroupName.trim();
      if (name === '') return;
      await store.addGroup(name);
      update({ newGroupName: '', addingGroup: false });
      await refresh(false);
    },
    async toggleDone(task: Task): Promise<void> {
      await store.setTaskDone(task, task.done !== 1);
      await refresh(false);
    },
    async toggleUrgent(task: Task): Promise<void> {
      await store.setTaskUrgent(task, task.urgent !== 1);
      await refresh(false);
    },
    /** Deleted at once; the row as it was is kept until the next delete, so it can come back. */
    async removeTodoTask(task: Task): Promise<void> {
      if (state.rowMenu?.taskId === task.id) update({ rowMenu: null });
      await store.deleteTask(task.id);
      update({ deleted: task });
      await refresh(false);
    },
    async undoDelete(): Promise<void> {
      const task = state.deleted;
      if (task === null) return;
      // Cleared first: a second undo while this one runs must not insert the task twice.
      update({ deleted: null });
      await store.restoreTask(task);
      await refresh(false);
    },
    /** The undo's time is up; a later delete's undo stays. */
    forgetDeleted(task: Task) {
      if (state.deleted === task) update({ deleted: null });
    },
    startEditing(task: Task) {
      if (task.done === 1) return;
      update({ editingId: task.id, rowMenu: null });
    },
    stopEditing() {
      update({ editingId: null });
    },
    /** An empty or unchanged text keeps the old one; a text the store refuses keeps the editor open. */
    async saveEdit(task: Task, text: string): Promise<void> {
      const trimmed = text.trim();
      if (trimmed === '' || trimmed === task.content) {
        update({ editingId: null });
        return;
      }
      await store.editTask(task.id, trimmed);
      update({ editingId: null });
      await refresh(false);
    },
    openRowMenu(task: Task, x: number, y: number) {
      if (task.done === 1) return;
      update({ rowMenu: { taskId: task.id, x, y } });
    },
    closeRowMenu() {
      update({ rowMenu: null });
    },
    async setRecur(task: Task, recur: Recur): Promise<void> {
      update({ rowMenu: null });
      await store.setTaskRecur(task.id, recur);
      await refresh(false);
    },
    async confirmDeleteGroup(group: TaskGroup): Promise<void> {
      await store.deleteGroup(group.id);
      if (state.selectedGroupId === group.id) update({ selectedGroupId: null });
      update({ pendingConfirm: null });
      await refresh(false);
    },
    async confirmDeleteHistoryTask(task: Task): Promise<void> {
      await store.deleteTask(task.id);
      update({ pendingConfirm: null });
      await refresh(false);
    },
    async confirmClearHistory(groupId: number | null): Promise<void> {
      await store.clearDoneTasks(groupId);
      update({ pendingConfirm: null });
      await refresh(false);
    },
    /** Runs the confirmation the dialog shows. */
    async confirm(): Promise<void> {
      const pending = state.pendingConfirm;
      if (pending === null) return;
      switch (pending.kind) {
        case 'group':
          return actions.confirmDeleteGroup(pending.group);
        case 'history-task':
          return actions.confirmDeleteHistoryTask(pending.task);
        case 'history-clear':
          return actions.confirmClearHistory(pending.groupId);
      }
    },
    async cyclePinMode(): Promise<void> {
      const mode = nextPinMode(state.pinMode);
      update({ pinMode: mode });
      await store.setSetting('pin_mode', mode);
      await host.invoke('set_pin_mode', { mode });
    },
    async toggleClickThrough(): Promise<void> {
      const enable = !state.clickThrough;
      update({ clickThrough: enable });
      await host.invoke('set_click_through', { enable });
    },
    /** The host ended click-through itself. */
    clickThroughChanged(clickThrough: boolean) {
      update({ clickThrough });
    },
  };

  return {
    get state(): BoardState {
      return state;
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    refresh,
    ...actions,
  };
}
