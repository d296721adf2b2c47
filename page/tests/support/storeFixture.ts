// A store per test, wired to a fresh bridge harness, with a settable clock and a record of every
// call the store makes. Rows are planted and read back with plain SQL beside the store, so a
// test sees what the database really holds.
import { afterEach, beforeEach } from 'vitest';
import type { SqlValue } from '../../src/lib/host/commands';
import { createStore, DATABASE, type TaskStore } from '../../src/lib/store/taskStore';
import type { Task } from '../../src/lib/store/types';
import { startHarness, type Harness } from './bridgeHarness';

export interface Call {
  cmd: string;
  query?: string;
  values?: SqlValue[];
  /** How many of the store's earlier calls were still unanswered when this one was made. */
  unanswered: number;
}

export interface StoreFixture {
  harness: Harness;
  store: TaskStore;
  calls: Call[];
  now: Date;
  /** Draws a new group's colour. */
  random: () => number;
  /** Runs a statement beside the store (not recorded). */
  exec(query: string, values?: SqlValue[]): Promise<void>;
  query<Row = Record<string, unknown>>(query: string, values?: SqlValue[]): Promise<Row[]>;
  insertTask(task: Partial<Omit<Task, 'id' | 'created_at'>> & { due_date: string }): Promise<number>;
  task(id: number): Promise<Task | undefined>;
  /** Waits until every call the store has made is answered, so none outlives the harness. */
  settled(): Promise<void>;
}

/** An `updated_at` no statement of the store writes, so a renewal shows. */
export const STALE_UPDATED_AT = '2000-01-01 00:00:00';

/** A local date and time; the store's day and weekday follow the local calendar. */
export const local = (year: number, month: number, day: number, hour = 10) => new Date(year, month - 1, day, hour);

export function useStoreFixture(): StoreFixture {
  const fx = {} as StoreFixture;
  let loaded: Promise<unknown> | undefined;

  beforeEach(() => {
    const harness = startHarness();
    loaded = undefined;
    fx.harness = harness;
    fx.calls = [];
    fx.now = local(2026, 3, 5);
    fx.random = Math.random;
    let unanswered = 0;
    fx.store = createStore({
      invoke: (cmd, args) => {
        fx.calls.push({
          cmd,
          query: 'query' in args ? args.query : undefined,
          values: 'values' in args ? args.values : undefined,
          unanswered,
        });
        unanswered++;
        return harness.invoke(cmd, args).finally(() => unanswered--);
      },
      now: () => new Date(fx.now.getTime()),
      random: () => fx.random(),
    });
    const ready = () => (loaded ??= harness.request('load', { db: DATABASE }));
    fx.exec = async (query, values = []) => {
      await ready();
      await harness.request('execute', { db: DATABASE, query, values });
    };
    fx.query = async <Row>(query: string, values: SqlValue[] = []) => {
      await ready();
      return (await harness.request('select', { db: DATABASE, query, values })) as Row[];
    };
    fx.insertTask = async (task) => {
      const row = { content: 'task', updated_at: STALE_UPDATED_AT, ...task };
      const columns = Object.keys(row);
      await ready();
      const [, id] = (await harness.request('execute', {
        db: DATABASE,
        query: `INSERT INTO tasks (${columns.join(', ')}) VALUES (${columns.map((_, i) => `$${i + 1}`).join(', ')})`,
        values: Object.values(row),
      })) as [number, number];
      return id;
    };
    fx.settled = async () => {
      // Checked between tasks, never between a reply and the call its continuation makes next.
      const deadline = Date.now() + 15000;
      while (unanswered > 0) {
        if (Date.now() > deadline) throw new Error(`${unanswered} store calls still unanswered`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    };
    fx.task = async (id) => (await fx.query<Task>('SELECT * FROM tasks WHERE id = $1', [id]))[0];
  });

  afterEach(async () => {
    await fx.harness.close();
  });

  return fx;
}
