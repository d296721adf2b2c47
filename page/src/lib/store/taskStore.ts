// The task store and the daily roll-over. Views read and write tasks, groups and settings only
// through these functions. Each function awaits one statement before the next, since the host may
// run un-awaited statements on different connections in any order. No failure is caught: the
// bridge's error text reaches the caller unchanged.
import type { DatabaseInvoke, SqlValue } from '../host/commands';
import { createHeldAnswers } from './heldAnswers';
import { dayString } from './dayString';
import { PlainFailure } from './failures';
import { SQL } from './statements';
import { checkTextLength } from './textLimit';
import { type Recur, RECURRENCES, type Task, type TaskGroup } from './types';

export interface StoreSeams {
  /** The host's database commands: the store keeps no channel of its own. */
  invoke: DatabaseInvoke;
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

export const EMPTY_TEXT = '内容不能为空，原来的内容没有改。';

const bit = (flag: boolean) => (flag ? 1 : 0);

// Only a day's text bounds the tasks brought back; anything else could reach every later task.
const isDay = (text: string) => /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(text);

export function createStore(seams: StoreSeams) {
  const { invoke } = seams;
  const now = seams.now ?? (() => new Date());
  const random = seams.random ?? Math.random;

  let connection: Promise<string> | undefined;
  // The loaded connection, once known: a statement then leaves in the same turn it is asked for.
  let loaded: string | undefined;
  const held = createHeldAnswers();

  /** The page's connection: the first `load`, shared by every later (and concurrent) caller. */
  function openDatabase(): Promise<string> {
    if (!connection) {
      const attempt: Promise<string> = invoke('db.load', { db: DATABASE }).then(
        (db) => (loaded = db),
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

  /** The rows of a read. Rows read before come back as the same array when the bridge says the
   * data has not changed since, so an unchanged read carries no rows across. */
  async function select<Row>(query: string, values: SqlValue[]): Promise<Row[]> {
    const db = loaded ?? (await openDatabase());
    const key = held.key(db, query, values);
    const before = held.get(key);
    const answer = await invoke('db.select', { db, query, values, version: before?.version ?? '' });
    return held.take(key, before, answer) as Row[];
  }

  async function execute(query: string, values: SqlValue[]): Promise<{ rowsAffected: number; lastInsertId: number }> {
    const db = loaded ?? (await openDatabase());
    const [rowsAffected, lastInsertId] = await invoke('db.execute', { db, query, values });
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
    const trimmed = name.trim();
    checkTextLength(trimmed);
    const color = groupPalette[Math.min(Math.floor(random() * groupPalette.length), groupPalette.length - 1)];
    await execute(SQL.addGroup, [trimmed, color]);
  }

  /** Its tasks, open and completed, are kept without a group: the foreign key's ON DELETE SET NULL
   * ungroups them in the same statement, so no stop halfway can leave the group half removed. */
  async function deleteGroup(id: number): Promise<void> {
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
    const trimmed = content.trim();
    checkTextLength(trimmed);
    await execute(SQL.addTask, [trimmed, groupId ?? null, todayString()]);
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

  /** A new text for a task; an empty one is refused, since a task without text cannot be read. */
  async function editTask(id: number, content: string): Promise<void> {
    const trimmed = content.trim();
    if (trimmed === '') throw new PlainFailure(EMPTY_TEXT);
    checkTextLength(trimmed);
    await execute(SQL.editTask, [trimmed, id]);
  }

  async function setTaskRecur(id: number, recur: Recur): Promise<void> {
    if (!RECURRENCES.includes(recur)) throw new PlainFailure(`不认识的重复方式：${String(recur)}`);
    await execute(SQL.setTaskRecur, [recur, id]);
  }

  /** Puts a deleted task back as it was, under its old id unless another task holds it now, and
   * without a group if its group has gone since. Its text is not measured again: a text stored
   * before the limit came in must come back as whole as it went. */
  async function restoreTask(task: Task): Promise<void> {
    await execute(SQL.restoreTask, [
      task.id,
      task.content,
      task.done,
      task.urgent,
      task.progress,
      task.recur,
      task.group_id,
      task.due_date,
      task.completed_at,
      task.created_at,
      task.updated_at,
    ]);
  }

  /**
   * Once a day: dates today the open one-off tasks of earlier days and renews recurring tasks.
   * Returns how many one-off tasks were carried over from earlier days. A failing or interrupted
   * step leaves the later ones unrun and "last_open_date" as it was, so the next call runs every
   * step again. Each step is one statement, and a step run again leaves its rows as it left them
   * (their updated_at aside): the rerun ends where one whole run would, only its count misses the
   * tasks an interrupted run had already carried over.
   */
  async function rollOverTasks(): Promise<number> {
    if (loaded === undefined) await openDatabase();
    // Day and weekday from one reading, so a roll-over across midnight cannot mix two days.
    const clock = now();
    const today = dayString(clock);
    const lastOpen = await getSetting(LAST_OPEN_DATE);
    if (lastOpen === today) return 0;
    // The clock or the time zone went back: the open tasks the board last showed as today's would
    // vanish until their day came round. Not counted, since they were on the board already.
    if (isDay(lastOpen) && lastOpen > today) await execute(SQL.pullBackOpenTasks, [today, lastOpen]);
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
    editTask,
    setTaskRecur,
    restoreTask,
    rollOverTasks,
  };
}

export type TaskStore = ReturnType<typeof createStore>;
