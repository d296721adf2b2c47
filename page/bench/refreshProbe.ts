// The board's store with marks in every refresh: its first read (the groups) starts it, then the
// answer of the completed tasks, then the answer of its last read (the pin mode) ends its reads.
// Everything else passes through.
import type { TaskStore } from '../src/lib/store/taskStore';

export interface RefreshMarks {
  start: number;
  /** The answer of the completed tasks, the read that dwarfs the others (on the todo tab, where
   * they are not read, of the open tasks). */
  historyRead: number;
  readsDone: number;
}

export function probeStore(store: TaskStore) {
  let started = 0;
  let start = 0;
  let historyRead = 0;
  let waiting: ((marks: RefreshMarks) => void) | undefined;
  // Every history the board was handed: once it has moved on, nothing should hold one.
  const histories: WeakRef<object>[] = [];

  const probed: TaskStore = {
    ...store,
    listGroups() {
      started++;
      start = performance.now();
      return store.listGroups();
    },
    async listOpenTasksForToday() {
      const rows = await store.listOpenTasksForToday();
      // On the todo tab the history is not read: the open tasks are then the last list to come.
      historyRead = performance.now();
      return rows;
    },
    async listDoneTasks() {
      const rows = await store.listDoneTasks();
      historyRead = performance.now();
      histories.push(new WeakRef(rows));
      return rows;
    },
    async getSetting(key, fallback) {
      const value = await store.getSetting(key, fallback);
      if (key === 'pin_mode' && waiting) {
        const done = waiting;
        waiting = undefined;
        done({ start, historyRead, readsDone: performance.now() });
      }
      return value;
    },
  };

  return {
    store: probed,
    /** How many refreshes have started so far (the minute timer's included). */
    get started() {
      return started;
    },
    /** How many of the histories read so far are still alive. */
    histories() {
      return { read: histories.length, alive: histories.filter((ref) => ref.deref() !== undefined).length };
    },
    /** The marks of the next refresh to finish its reads. */
    nextRefresh(): Promise<RefreshMarks> {
      return new Promise((resolve) => (waiting = resolve));
    },
  };
}
