// The task store: every SQL statement of the page lives here, together with the daily roll-over.
// Views read and write tasks, groups and settings only through these functions. Each function
// awaits one statement before the next, since the host may run un-awaited statements on
// different connections in any order. No failure is caught: the bridge's error text reaches the
// caller unchanged.
import { host } from '../host/channel';

/** One row of task_groups as `select` returns it. */
export interface TaskGroup {
  id: number;
  name: string;
  color: string;
  sort: number;
}

/** One row of tasks (every column). `done` and `urgent` are the integers 0 and 1. */
export interface Task {
  id: number;
  content: string;
  done: number;
  urgent: number;
  progress: number;
  recur: string | null;
  group_id: number | null;
  due_date: string;
  completed_at: string | null;
  created_at: string;
  updated_at: string;
}

export type SqlValue = number | string | null;

/** How the store reaches the host: the shape of `host().invoke`. */
export type Invoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

export interface StoreSeams {
  invoke?: Invoke;
  /** The one clock: today's day, the weekday and the instant of a completion all come from it. */
  now?: () => Date;
  /** Draws the colour of a new group; a number in [0, 1). */
  random?: () => number;
}

export const DATABASE = 'sqlite:todo.db';

export const groupPalette: readonly string[] = [
  '#4c6ef5',
  '#0d9488',
  '#e8590c',
  '#be4bdb',
  '#f08c00',
  '#2f9e44',
  '#d6336c',
];

const LAST_OPEN_DATE = 'last_open_date';

const SQL = {
  getSetting: 'SELECT value FROM settings WHERE key = $1',
  setSetting: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = $2',
  listGroups: 'SELECT id, name, color, sort FROM task_groups ORDER BY sort, id',
  addGroup: 'INSERT INTO task_groups (name, color) VALUES ($1, $2)',
  ungroupTasks: 'UPDATE tasks SET group_id = NULL WHERE group_id = $1',
  deleteGroup: 'DELETE FROM task_groups WHERE id = $1',
  listOpenTasksForToday: 'SELECT * FROM tasks WHERE due_date = $1 AND done = 0 ORDER BY urgent DESC, id DESC',
  listDoneTasks: 'SELECT * FROM tasks WHERE done = 1 ORDER BY completed_at DESC, id DESC',
  clearDoneTasks: 'DELETE FROM tasks WHERE done = 1 AND group_id IS $1',
  addTask: 'INSERT INTO tasks (content, group_id, due_date) VALUES ($1, $2, $3)',
  setTaskDone: [
    'UPDATE tasks',
    "     SET done = $1, completed_at = $2, updated_at = datetime('now','localtime')",
    '     WHERE id = $3',
  ].join('\n'),
  setTaskUrgent: "UPDATE tasks SET urgent = $1, updated_at = datetime('now','localtime') WHERE id = $2",
  deleteTask: 'DELETE FROM tasks WHERE id = $1',
  carryOverOpenTasks: [
    'UPDATE tasks',
    "     SET due_date = $1, updated_at = datetime('now','localtime')",
    '     WHERE due_date < $1 AND done = 0 AND recur IS NULL',
  ].join('\n'),
  renewDailyTasks: [
    'UPDATE tasks',
    "     SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
    "     WHERE recur = 'daily' AND due_date <= $1",
  ].join('\n'),
  renewWeekdayTasks: [
    'UPDATE tasks',
    "       SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
    "       WHERE recur = 'weekday' AND due_date <= $1",
  ].join('\n'),
} as const;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The local calendar day of `date` as YYYY-MM-DD (local, not UTC: the user's day). */
export function dayString(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const bit = (flag: boolean) => (flag ? 1 : 0);

export function createStore(seams: StoreSeams = {}) {
  // Resolved lazily so that importing the store does not open the page's channel.
  const invoke: Invoke = seams.invoke ?? ((cmd, args) => host().invoke(cmd, args));
  const now = seams.now ?? (() => new Date());
  const random = seams.random ?? Math.random;

  let connection: Promise<string> | undefined;

  /** The page's connection: the first `load`, shared by every later (and concurrent) caller. */
  function openDatabase(): Promise<string> {
    if (!connection) {
      const attempt: Promise<string> = invoke('db.load', { db: DATABASE }).then(
        (db) => db as string,
        (error: unknown) => {
          // Cleared before the waiting callers see the failure, so their retry loads afresh.
          if (connection === attempt) connection = undefined;
          throw error;
        },
      );
      connection = attempt;
    }
    return connection;
  }

  async function select<Row>(query: string, values: SqlValue[]): Promise<Row[]> {
    const db = await openDatabase();
    return (await invoke('db.select', { db, query, values })) as Row[];
  }

  async function execute(query: string, values: SqlValue[]): Promise<{ rowsAffected: number; lastInsertId: number }> {
    const db = await openDatabase();
    const [rowsAffected, lastInsertId] = (await invoke('db.execute', { db, query, values })) as [number, number];
    return { rowsAffected, lastInsertId };
  }

  function todayString(): string {
    return dayString(now());
  }

  async function getSetting(key: string, fallback = ''): Promise<string> {
    const rows = await select<{ value: string | null }>(SQL.getSetting, [key]);
    const value = rows[0]?.value;
    return value === null || value === undefined ? fallback : value;
  }

  async function setSetting(key: string, value: string): Promise<void> {
    await execute(SQL.setSetting, [key, value]);
  }

  function listGroups(): Promise<TaskGroup[]> {
    return select<TaskGroup>(SQL.listGroups, []);
  }

  async function addGroup(name: string): Promise<void> {
    const color = groupPalette[Math.min(Math.floor(random() * groupPalette.length), groupPalette.length - 1)];
    await execute(SQL.addGroup, [name.trim(), color]);
  }

  async function deleteGroup(id: number): Promise<void> {
    await execute(SQL.ungroupTasks, [id]);
    await execute(SQL.deleteGroup, [id]);
  }

  function listOpenTasksForToday(): Promise<Task[]> {
    return select<Task>(SQL.listOpenTasksForToday, [todayString()]);
  }

  function listDoneTasks(): Promise<Task[]> {
    return select<Task>(SQL.listDoneTasks, []);
  }

  /** Deletes the completed tasks of one group, or with null those without a group. */
  async function clearDoneTasks(groupId: number | null): Promise<void> {
    await execute(SQL.clearDoneTasks, [groupId ?? null]);
  }

  async function addTask(content: string, groupId?: number | null): Promise<void> {
    await execute(SQL.addTask, [content.trim(), groupId ?? null, todayString()]);
  }

  async function setTaskDone(task: Pick<Task, 'id'>, done: boolean): Promise<void> {
    await execute(SQL.setTaskDone, [bit(done), done ? now().toISOString() : null, task.id]);
  }

  async function setTaskUrgent(task: Pick<Task, 'id'>, urgent: boolean): Promise<void> {
    await execute(SQL.setTaskUrgent, [bit(urgent), task.id]);
  }

  async function deleteTask(id: number): Promise<void> {
    await execute(SQL.deleteTask, [id]);
  }

  /**
   * Once a day: dates today the open one-off tasks of earlier days and renews recurring tasks.
   * Returns how many one-off tasks were carried over. A failing step leaves the later ones
   * unrun and "last_open_date" as it was, so the next call runs every step again.
   */
  async function rollOverTasks(): Promise<number> {
    await openDatabase();
    // Day and weekday from one reading, so a roll-over across midnight cannot mix two days.
    const clock = now();
    const today = dayString(clock);
    if ((await getSetting(LAST_OPEN_DATE)) === today) return 0;
    const { rowsAffected: carried } = await execute(SQL.carryOverOpenTasks, [today]);
    await execute(SQL.renewDailyTasks, [today]);
    const weekday = clock.getDay();
    if (weekday >= 1 && weekday <= 5) await execute(SQL.renewWeekdayTasks, [today]);
    await setSetting(LAST_OPEN_DATE, today);
    return carried;
  }

  return {
    openDatabase,
    todayString,
    getSetting,
    setSetting,
    listGroups,
    addGroup,
    deleteGroup,
    listOpenTasksForToday,
    listDoneTasks,
    clearDoneTasks,
    addTask,
    setTaskDone,
    setTaskUrgent,
    deleteTask,
    rollOverTasks,
  };
}

export type TaskStore = ReturnType<typeof createStore>;

// The page's own store: one connection memo per page, through this page's host.
let pageStore: TaskStore | undefined;
const store = (): TaskStore => (pageStore ??= createStore());

export const openDatabase: TaskStore['openDatabase'] = () => store().openDatabase();
export const todayString: TaskStore['todayString'] = () => store().todayString();
export const getSetting: TaskStore['getSetting'] = (key, fallback) => store().getSetting(key, fallback);
export const setSetting: TaskStore['setSetting'] = (key, value) => store().setSetting(key, value);
export const listGroups: TaskStore['listGroups'] = () => store().listGroups();
export const addGroup: TaskStore['addGroup'] = (name) => store().addGroup(name);
export const deleteGroup: TaskStore['deleteGroup'] = (id) => store().deleteGroup(id);
export const listOpenTasksForToday: TaskStore['listOpenTasksForToday'] = () => store().listOpenTasksForToday();
export const listDoneTasks: TaskStore['listDoneTasks'] = () => store().listDoneTasks();
export const clearDoneTasks: TaskStore['clearDoneTasks'] = (groupId) => store().clearDoneTasks(groupId);
export const addTask: TaskStore['addTask'] = (content, groupId) => store().addTask(content, groupId);
export const setTaskDone: TaskStore['setTaskDone'] = (task, done) => store().setTaskDone(task, done);
export const setTaskUrgent: TaskStore['setTaskUrgent'] = (task, urgent) => store().setTaskUrgent(task, urgent);
export const deleteTask: TaskStore['deleteTask'] = (id) => store().deleteTask(id);
export const rollOverTasks: TaskStore['rollOverTasks'] = () => store().rollOverTasks();
