import { options, type VNode } from 'preact';

/** Counts the renders of a component's own function by name: a memoised one skipped by a reload
 * is not rendered at all. `stop` puts Preact's hook back. */
export function countRenders(name: string) {
  const before = options.diffed;
  let count = 0;
  options.diffed = (vnode: VNode) => {
    if (typeof vnode.type === 'function' && vnode.type.name === name) count++;
    before?.(vnode);
  };
  return {
    take() {
      const n = count;
      count = 0;
      return n;
    },
    stop() {
      options.diffed = before;
    },
  };
}
