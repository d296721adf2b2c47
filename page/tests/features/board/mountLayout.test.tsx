// Mounting the board asks nothing of the layout: a size or scroll position read (or a scroll
// position set) as it mounts makes the engine lay the whole page out before its first frame.
import { act, cleanup } from '@testing-library/preact';
import { afterEach, expect, it } from 'vitest';
import { home, mountBoard, task, work } from './boardFixture';

const LAYOUT_READS = [
  'offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft',
  'clientWidth', 'clientHeight', 'clientTop', 'clientLeft',
  'scrollWidth', 'scrollHeight', 'scrollTop', 'scrollLeft',
] as const;
const LAYOUT_CALLS = ['getBoundingClientRect', 'getClientRects'] as const;

/** Records every layout read on elements until the returned function puts the originals back. */
function watchLayout(seen: string[]): () => void {
  const restore: (() => void)[] = [];
  const ownerOf = (name: string) => {
    let proto: object | null = HTMLElement.prototype;
    while (proto && !Object.getOwnPropertyDescriptor(proto, name)) proto = Object.getPrototypeOf(proto) as object | null;
    return proto;
  };
  for (const name of [...LAYOUT_READS, ...LAYOUT_CALLS]) {
    const owner = ownerOf(name);
    if (!owner) continue;
    const original = Object.getOwnPropertyDescriptor(owner, name)!;
    const wrapped: PropertyDescriptor = { configurable: true };
    if (original.get) {
      wrapped.get = function (this: Element) {
        seen.push(name);
        return original.get!.call(this) as unknown;
      };
      wrapped.set = function (this: Element, value: unknown) {
        seen.push(`${name}=`);
        original.set?.call(this, value);
      };
    } else {
      wrapped.value = function (this: Element, ...args: unknown[]) {
        seen.push(`${name}()`);
        return (original.value as (...a: unknown[]) => unknown).apply(this, args);
      };
    }
    Object.defineProperty(owner, name, wrapped);
    restore.push(() => Object.defineProperty(owner, name, original));
  }
  return () => restore.forEach((put) => put());
}

afterEach(cleanup);

it('mounts the board, with groups and rows on their way, without reading the layout', () => {
  const seen: string[] = [];
  const stop = watchLayout(seen);
  try {
    // The mount and its layout effects; the store's answers come after.
    act(() => {
      mountBoard((d) => {
        d.groups = [work, home];
        d.today = [task(1), task(2)];
      });
    });
  } finally {
    stop();
  }
  expect(seen).toEqual([]);
});
