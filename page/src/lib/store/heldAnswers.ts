// The last rows each read got, with the data version the bridge read them at. A read sends the
// version it holds; the bridge answers "unchanged" when nothing was committed to the file since
// (by this page, the other window or another program), and the rows held are handed out again.
import type { SqlValue, VersionedRows } from '../host/commands';
import { reuseRows } from './sameRows';

type Rows = Record<string, SqlValue>[];

interface Held {
  version: string;
  rows: Rows;
}

// Reads differ by their values too (today's day, a setting's key); the oldest go first.
const MOST_HELD = 32;

export function createHeldAnswers() {
  const held = new Map<string, Held>();

  return {
    key(db: string, query: string, values: SqlValue[]): string {
      return JSON.stringify([db, query, values]);
    },
    get(key: string): Held | undefined {
      return held.get(key);
    },
    /** The rows of `answer` to a read sent with `before`'s version; holds them for the next. */
    take(key: string, before: Held | undefined, answer: Rows | VersionedRows): Rows {
      // A bridge that keeps no versions answers the rows alone.
      if (Array.isArray(answer)) return answer;
      if ('unchanged' in answer) {
        // Only an answer to the version sent may say so; anything else is the bridge's fault.
        if (!before || answer.version !== before.version) throw new Error('数据库回答“未变”，但这份数据页面没有。');
        return before.rows;
      }
      // The rows that did not change stay the objects held (and shown) already: the fresh copies
      // die young instead of living on beside them.
      const rows = reuseRows(held.get(key)?.rows ?? [], answer.rows) as Rows;
      held.delete(key);
      held.set(key, { version: answer.version, rows });
      if (held.size > MOST_HELD) held.delete(held.keys().next().value as string);
      return rows;
    },
  };
}
