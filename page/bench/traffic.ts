// What crosses from the host into the page for the store: rows and JSON bytes of the answers to
// its selects. The store's channel goes through here, also to stand in for a store that holds no
// rows: with `fullReads` on, selects go without their version and every answer carries its rows.
import type { Host } from '../src/lib/host/channel';
import type { DatabaseInvoke } from '../src/lib/host/commands';

export interface Crossed {
  selects: number;
  rows: number;
  bytes: number;
}

export function countTraffic(host: Host) {
  // Answers are measured after the timing they belong to: sizing one costs as much as a parse.
  let answers: unknown[] = [];
  let selects = 0;
  const traffic = {
    fullReads: false,
    // Looked up at every call, so that a trace set on the host sees the store's calls too.
    invoke: (async (cmd, args) => {
      let sent = args;
      if (cmd === 'db.select') {
        selects++;
        if (traffic.fullReads) sent = { ...args, version: null };
      }
      const answer = await (host.invoke as DatabaseInvoke)(cmd, sent);
      if (cmd === 'db.select') answers.push(answer);
      return answer;
    }) as DatabaseInvoke,
    /** What crossed since the last call; the answers are let go. */
    take(): Crossed {
      let rows = 0;
      let bytes = 0;
      for (const answer of answers) {
        const list = Array.isArray(answer) ? answer : (answer as { rows?: unknown[] }).rows;
        rows += list?.length ?? 0;
        bytes += JSON.stringify(answer).length;
      }
      const crossed = { selects, rows, bytes };
      answers = [];
      selects = 0;
      return crossed;
    },
    /** Forgets what crossed, unmeasured. */
    drop() {
      answers = [];
      selects = 0;
    },
  };
  return traffic;
}

export type Traffic = ReturnType<typeof countTraffic>;
