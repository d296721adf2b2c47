// Where the board's opening goes: every call to the host while it opens, named by its statement,
// and when the first rows reach the page and when they are painted.
import type { Host } from '../src/lib/host/channel';
import { SQL } from '../src/lib/store/statements';
import { twoFrames } from './timing';

export interface Span {
  name: string;
  start: number;
  end: number;
}

const statementNames = new Map<string, string>(Object.entries(SQL).map(([name, text]) => [text, name]));

function spanName(cmd: string, args: unknown): string {
  const query = (args as { query?: unknown } | undefined)?.query;
  if (typeof query === 'string') return `${cmd.replace('db.', '')} ${statementNames.get(query) ?? 'other'}`;
  return cmd;
}

/** Records the host calls from now until `stop`, and the first `.task-item` in `root`. */
export function traceOpening(host: Host, root: Element) {
  const spans: Span[] = [];
  const invoke = host.invoke;
  const traced = ((cmd: string, args: unknown) => {
    const span = { name: spanName(cmd, args), start: performance.now(), end: NaN };
    spans.push(span);
    return (invoke as (c: string, a: unknown) => Promise<unknown>)(cmd, args).finally(() => {
      span.end = performance.now();
    });
  }) as Host['invoke'];
  host.invoke = traced;

  let rowsShown = NaN;
  let rowsPainted = NaN;
  const seen = new MutationObserver(() => {
    if (!Number.isNaN(rowsShown) || !root.querySelector('.task-item')) return;
    rowsShown = performance.now();
    void twoFrames().then(() => (rowsPainted = performance.now()));
  });
  seen.observe(root, { childList: true, subtree: true });

  // Frames more than a frame's time apart show where the page's thread was held up.
  const stalls: Span[] = [];
  let lastFrame = performance.now();
  let tracing = true;
  const frame = (now: number) => {
    if (now - lastFrame > 50) stalls.push({ name: 'frame', start: lastFrame, end: now });
    lastFrame = now;
    if (tracing) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  return {
    /** Ends the trace; times are from `start`, in call order. */
    stop(start: number) {
      host.invoke = invoke;
      seen.disconnect();
      tracing = false;
      const at = (t: number) => Math.round((t - start) * 10) / 10;
      return {
        calls: spans.map((s) => ({ name: s.name, start: at(s.start), ms: Math.round((s.end - s.start) * 10) / 10 })),
        stalls: stalls.map((s) => ({ start: at(s.start), ms: Math.round(s.end - s.start) })),
        rowsShown: at(rowsShown),
        rowsPainted: at(rowsPainted),
      };
    },
  };
}

/** What the page side of one answer of `rows` costs, redone here: its JSON parsed, and a copy of it posted between worlds. */
export async function answerCosts(rows: unknown): Promise<{ text: number; parse: number; post: number }> {
  const text = JSON.stringify(rows);
  const t0 = performance.now();
  const parsed: unknown = JSON.parse(text);
  const t1 = performance.now();
  const posted = await new Promise<number>((resolve) => {
    const channel = new MessageChannel();
    channel.port2.onmessage = () => {
      resolve(performance.now());
      channel.port1.close();
      channel.port2.close();
    };
    channel.port1.postMessage(parsed);
  });
  return { text: text.length, parse: t1 - t0, post: posted - t1 };
}
