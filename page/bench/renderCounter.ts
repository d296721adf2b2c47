// Counts how often components' own functions run, by name. A memoised component that a render
// skips is not counted, so this shows what a refresh really draws again.
import { options, type VNode } from 'preact';

export type RenderCounts = Record<string, number>;

export function countRenders(names: readonly string[]) {
  let counts: RenderCounts = {};
  let lastRender = 0;
  const before = options.diffed;
  options.diffed = (vnode: VNode) => {
    if (typeof vnode.type === 'function') {
      const name = vnode.type.name;
      if (names.includes(name)) counts[name] = (counts[name] ?? 0) + 1;
      counts.all = (counts.all ?? 0) + 1;
      lastRender = performance.now();
    }
    before?.(vnode);
  };
  return {
    /** The counts since the last take, and a fresh start. */
    take(): RenderCounts {
      const taken = counts;
      counts = {};
      return taken;
    },
    /** When a component last finished rendering. */
    lastRender: () => lastRender,
  };
}
