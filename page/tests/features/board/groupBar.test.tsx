import { cleanup, fireEvent, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { TaskGroup } from '../../../src/lib/store/types';
import { unhandled } from '../../support/unhandled';
import { type Board, home, openBoard, settle, work } from './boardFixture';

afterEach(cleanup);

const DUPLICATE = 'error returned from database: (code: 2067) UNIQUE constraint failed: task_groups.name';

const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};

/** The messages that went on to the error overlay while `run` ran. */
async function toOverlay(run: () => Promise<void>): Promise<string[]> {
  return (await unhandled(run)).map((e) => (e as Error).message);
}

async function typeNewGroup(b: Board, name: string) {
  await click(b.$('.chip-add'));
  const input = b.$<HTMLInputElement>('.chip-input')!;
  fireEvent.input(input, { target: { value: name } });
  fireEvent.keyDown(input, { key: 'Enter' });
  await settle();
  return input;
}

describe('a new group whose save fails', () => {
  it('with a name in use says so at the input, keeps the name and leaves the overlay alone', async () => {
    const b = await openBoard((d) => (d.groups = [work]));
    b.fail('addGroup', DUPLICATE);
    let input: HTMLInputElement | undefined;
    const reached = await toOverlay(async () => {
      input = await typeNewGroup(b, ' 工作 ');
    });

    expect(reached).toEqual([]);
    expect(b.$('.chip-input')).toBe(input);
    expect(input!.value).toBe(' 工作 ');
    const problem = screen.getByRole('alert');
    expect(problem.textContent).toBe('已有同名分组');
    expect(input!.getAttribute('aria-invalid')).toBe('true');
    expect(input!.getAttribute('aria-describedby')).toBe(problem.id);

    // Mending the name takes the message away.
    fireEvent.input(input!, { target: { value: '工作2' } });
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(input!.hasAttribute('aria-invalid')).toBe(false);
  });

  it('for any other reason reaches the overlay with its own text and shows nothing at the input', async () => {
    const b = await openBoard();
    b.fail('addGroup', 'error returned from database: (code: 5) database is locked');
    const reached = await toOverlay(async () => void (await typeNewGroup(b, '学习')));
    expect(reached).toEqual(['error returned from database: (code: 5) database is locked']);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(b.$<HTMLInputElement>('.chip-input')?.value).toBe('学习');
  });
});

describe('the chips for assistive technology', () => {
  it('name every chip and say which one is selected', async () => {
    const b = await openBoard((d) => (d.groups = [work, home]));
    const pressed = () =>
      screen
        .getAllByRole('button', { pressed: true })
        .filter((c) => c.closest('.group-bar'))
        .map((c) => c.textContent);
    expect(screen.getByRole('button', { name: '全部', pressed: true })).toBeTruthy();
    expect(screen.getByRole('button', { name: '工作', pressed: false })).toBeTruthy();
    expect(screen.getByRole('button', { name: '新建分组' }).textContent).toBe('＋');

    await click(screen.getByRole('button', { name: '家' }));
    expect(pressed()).toEqual(['家']);
    expect(b.$$('.group-bar [aria-pressed]').length).toBe(3);
  });
});

describe('a long group name', () => {
  it('is cut in the chip, whole in its accessible name and its tooltip', async () => {
    const long: TaskGroup = { ...work, name: '一个非常非常长的分组名称用来看看会不会被截断' };
    const b = await openBoard((d) => (d.groups = [long]));
    const chip = screen.getByRole('button', { name: long.name });
    expect(within(chip).getByText(long.name).className).toBe('chip-name');
    expect(chip.title.split('\n')).toEqual([long.name, '右键删除分组']);
    expect(b.$('.chip-name')).not.toBeNull();
  });
});

describe('the keyboard on a focused group chip', () => {
  it.each([
    { keys: { key: 'ContextMenu' }, on: '工作', opens: true },
    { keys: { key: 'F10', shiftKey: true }, on: '工作', opens: true },
    { keys: { key: 'F10' }, on: '工作', opens: false },
    { keys: { key: 'Enter', shiftKey: true }, on: '工作', opens: false },
    { keys: { key: 'ContextMenu' }, on: '全部', opens: false },
    { keys: { key: 'ContextMenu' }, on: '新建分组', opens: false },
  ])('$keys.key (shift: $keys.shiftKey) on "$on" opens the delete dialog: $opens', async (c) => {
    const b = await openBoard((d) => (d.groups = [work]));
    const chip = screen.getByRole('button', { name: c.on });
    chip.focus();
    const event = fireEvent.keyDown(chip, c.keys);
    await settle();
    expect(b.$('.modal-text')?.textContent ?? null).toBe(c.opens ? '删除分组「工作」？分组下的任务会保留为“未分组”。' : null);
    // The menu's own default (the web view's menu) is held back where the dialog opens.
    expect(event).toBe(!c.opens);
  });
});

/** Gives the chips' scroller the sizes of a bar whose chips are `content` px wide in `visible`. */
function sized(b: Board, content: number, visible: number, at = 0) {
  const scroller = b.$('.group-chips')!;
  let left = at;
  Object.defineProperties(scroller, {
    scrollWidth: { configurable: true, get: () => content },
    clientWidth: { configurable: true, get: () => visible },
    scrollLeft: {
      configurable: true,
      get: () => left,
      set: (v: number) => (left = Math.max(0, Math.min(v, content - visible))),
    },
  });
  return scroller;
}

const many = [work, home, { ...work, id: 3, name: '学习' }, { ...work, id: 4, name: '运动' }, { ...work, id: 5, name: '读书' }];

describe('an overflowing chip bar', () => {
  it('keeps the add chip and the new-group input outside the part that scrolls', async () => {
    const b = await openBoard((d) => (d.groups = many));
    const scroller = b.$('.group-chips')!;
    expect(scroller.querySelectorAll('.chip').length).toBe(6);
    expect(scroller.querySelector('.chip-add')).toBeNull();
    expect(b.$('.chip-add')?.parentElement).toBe(b.$('.group-bar'));
    await click(b.$('.chip-add'));
    expect(scroller.contains(b.$('.chip-input'))).toBe(false);
  });

  it.each([
    { name: 'a wheel turn down scrolls towards the end', init: { deltaY: 120 }, at: 0, to: 120, handled: true },
    { name: 'a wheel turn up scrolls back', init: { deltaY: -50 }, at: 100, to: 50, handled: true },
    { name: 'lines count as lines', init: { deltaY: 3, deltaMode: 1 }, at: 0, to: 48, handled: true },
    { name: 'a page is the visible width', init: { deltaY: 1, deltaMode: 2 }, at: 0, to: 200, handled: true },
    { name: 'a sideways turn is left to the web view', init: { deltaX: 40, deltaY: 2 }, at: 0, to: 0, handled: false },
  ])('$name', async (c) => {
    const b = await openBoard((d) => (d.groups = many));
    const scroller = sized(b, 500, 200, c.at);
    const notCancelled = fireEvent.wheel(scroller, c.init);
    expect([scroller.scrollLeft, !notCancelled]).toEqual([c.to, c.handled]);
  });

  it('leaves the wheel alone while every chip is in sight', async () => {
    const b = await openBoard((d) => (d.groups = [work]));
    const scroller = sized(b, 200, 200);
    expect(fireEvent.wheel(scroller, { deltaY: 120 })).toBe(true);
    expect(scroller.scrollLeft).toBe(0);
  });

  it.each([
    { at: 0, content: 500, cues: ['more-after'] },
    { at: 150, content: 500, cues: ['more-before', 'more-after'] },
    { at: 300, content: 500, cues: ['more-before'] },
    { at: 0, content: 200, cues: [] },
  ])('shows a fade at each end with hidden chips: $content px scrolled to $at', async (c) => {
    const b = await openBoard((d) => (d.groups = many));
    const scroller = sized(b, c.content, 200, c.at);
    fireEvent.scroll(scroller);
    await settle();
    expect([...scroller.classList].filter((n) => n.startsWith('more-'))).toEqual(c.cues);
  });

  it('shows the fade as soon as the groups overflow, before any scrolling', async () => {
    const widths = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollWidth');
    Object.defineProperty(Element.prototype, 'scrollWidth', {
      configurable: true,
      get(this: Element) {
        return this.classList.contains('group-chips') ? 40 * this.children.length : 0;
      },
    });
    Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 200 });
    try {
      const b = await openBoard((d) => (d.groups = [work]));
      expect(b.$('.group-chips')?.className).toBe('group-chips');
      b.data.groups = many;
      await b.event('tasks-changed', 1);
      await settle();
      expect(b.$('.group-chips')?.className).toBe('group-chips more-after');
    } finally {
      if (widths) Object.defineProperty(Element.prototype, 'scrollWidth', widths);
      delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
    }
  });
});

describe('the add chip', () => {
  it('draws its tip itself, so no system tooltip outlives it when it makes way for the input', async () => {
    const b = await openBoard();
    const add = screen.getByRole('button', { name: '新建分组' });
    expect([add.getAttribute('title'), add.dataset.tip]).toEqual([null, '新建分组']);
    await click(add);
    expect(add.isConnected).toBe(false);
    expect(b.$$('[title="新建分组"], [data-tip]')).toEqual([]);
  });
});
