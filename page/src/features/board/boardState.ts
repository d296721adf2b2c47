// The board's view state and what is derived from it at every render.
import type { PinMode } from '../../lib/host/commands';
import type { Recur, Task, TaskGroup } from '../../lib/store/types';

export type Tab = 'todo' | 'history';

/** The confirmation the dialog shows. */
export type PendingConfirm =
  | { kind: 'group'; group: TaskGroup }
  | { kind: 'history-task'; task: Task }
  | { kind: 'history-clear'; groupId: number | null; name: string };

/** A row's menu, opened at a point of the window. */
export interface RowMenuAt {
  taskId: number;
  x: number;
  y: number;
}

export interface BoardState {
  tab: Tab;
  groups: readonly TaskGroup[];
  todayTasks: readonly Task[];
  doneTasks: readonly Task[];
  /** null: the chip "全部". */
  selectedGroupId: number | null;
  /** As stored; a text outside the three modes shows no glyph. */
  pinMode: string;
  clickThrough: boolean;
  rolledCount: number;
  composerText: string;
  addingGroup: boolean;
  newGroupName: string;
  pendingConfirm: PendingConfirm | null;
  /** The open task whose text is being edited. */
  editingId: number | null;
  rowMenu: RowMenuAt | null;
  /** The open task deleted last, as it was, while it can still be brought back. */
  deleted: Task | null;
}

export const initialBoardState: BoardState = {
  tab: 'todo',
  groups: [],
  todayTasks: [],
  doneTasks: [],
  selectedGroupId: null,
  pinMode: 'none',
  clickThrough: false,
  rolledCount: 0,
  composerText: '',
  addingGroup: false,
  newGroupName: '',
  pendingConfirm: null,
  editingId: null,
  rowMenu: null,
  deleted: null,
};

export const UNGROUPED_NAME = '未分组';

const pinCycle: readonly PinMode[] = ['none', 'top', 'desktop'];

/** The mode after `mode`; one outside the cycle counts as standing just before "none". */
export function nextPinMode(mode: string): PinMode {
  const at = pinCycle.indexOf(mode as PinMode);
  return pinCycle[(at + 1) % pinCycle.length];
}

/** Today's open tasks, only the selected group's while one is selected. */
export function visibleOpenTasks(state: BoardState): readonly Task[] {
  const { todayTasks, selectedGroupId } = state;
  return selectedGroupId === null ? todayTasks : todayTasks.filter((t) => t.group_id === selectedGroupId);
}

export interface HistorySection {
  groupId: number | null;
  name: string;
  /** null: the ungrouped section, drawn in the secondary text colour. */
  color: string | null;
  tasks: Task[];
}

/** Every history section, groups in their order (only those with completed tasks), then "未分组". */
export function historySections(state: BoardState): HistorySection[] {
  const byGroup = new Map<number | null, Task[]>();
  for (const task of state.doneTasks) {
    const list = byGroup.get(task.group_id);
    if (list) list.push(task);
    else byGroup.set(task.group_id, [task]);
  }
  const sections: HistorySection[] = [];
  for (const group of state.groups) {
    const tasks = byGroup.get(group.id);
    if (tasks) sections.push({ groupId: group.id, name: group.name, color: group.color, tasks });
  }
  const ungrouped = byGroup.get(null);
  if (ungrouped) sections.push({ groupId: null, name: UNGROUPED_NAME, color: null, tasks: ungrouped });
  return sections;
}

/** The sections the history tab shows for the current selection. */
export function visibleHistorySections(state: BoardState): HistorySection[] {
  const all = historySections(state);
  if (state.selectedGroupId === null) return all;
  return all.filter((section) => section.groupId === state.selectedGroupId);
}

/** Completed tasks of a group (null: without a group), counted afresh for the dialog. */
export function doneCountOf(state: BoardState, groupId: number | null): number {
  return state.doneTasks.reduce((n, task) => (task.group_id === groupId ? n + 1 : n), 0);
}

/** The dialog's text for `confirm`. */
export function confirmText(state: BoardState, confirm: PendingConfirm): string {
  switch (confirm.kind) {
    case 'group':
      return `删除分组「${confirm.group.name}」？分组下的任务会保留为“未分组”。`;
    case 'history-task':
      return `删除这条已完成记录「${confirm.task.content}」？删除后无法恢复。`;
    case 'history-clear':
      return `清空「${confirm.name}」的全部已完成记录？共 ${doneCountOf(state, confirm.groupId)} 条。`;
  }
}

export const RECUR_LABELS: readonly { recur: Recur; label: string }[] = [
  { recur: 'daily', label: '每天重复' },
  { recur: 'weekday', label: '工作日重复' },
  { recur: null, label: '不重复' },
];

/** What a recurring task's mark says; null for a task that does not recur. */
export function recurLabel(recur: string | null): string | null {
  return RECUR_LABELS.find((r) => r.recur !== null && r.recur === recur)?.label ?? null;
}

/** A task's text as the undo bar quotes it: long ones cut, with an ellipsis. */
export function shortText(text: string, max = 12): string {
  const chars = [...text];
  return chars.length <= max ? text : `${chars.slice(0, max - 1).join('')}…`;
}
