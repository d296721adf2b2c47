// The history's days and its search on the board: the day on each row, Ctrl+F and the 🔍 button,
// filtering by words, the badge's count of matches, and Escape.
import { act, cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { type Board, home, openBoard, settle, task, work } from './boardFixture';
import { DEFAULT_LAYOUT } from '../../../src/features/board/historyWindow';
import { countRenders } from '../../support/countRenders';

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};
const text = (el: Element | null) => el?.textContent ?? null;
const history = (b: Board) => click(b.$$('.titlebar .icon-btn')[0]);
const searchButton = (b: Board) => b.$<HTMLButtonElement>('.titlebar .search-btn');
const input = (b: Board) => b.$<HTMLInputElement>('input[aria-label="搜索已完成"]');
/** Ctrl+F wherever the focus is; false when the page kept the key from the web view. */
async function findKey(): Promise<boolean> {
  const target = document.activeElement ?? document.body;
  const passed = fireEvent.keyDown(target, { key: 'f', code: 'KeyF', ctrlKey: true });
  await settle();
  return passed;
}
async function type(b: Board, value: string, init: Partial<InputEventInit> = {}) {
  const el = input(b) as HTMLInputElement;
  el.value = value;
  fireEvent(el, new InputEvent('input', { bubbles: true, ...init }));
  await settle();
}
const rowOf = (el: Element | null) => text(el?.closest('.task-item')?.querySelector('.task-content') ?? null);
const sections = (b: Board) =>
  b.$$('.list > .hist-section').map((s) => [
    text(s.querySelector('.hist-name')),
    text(s.querySelector('.hist-count')),
    ...[...s.querySelectorAll('.task-content')].map(text),
  ]);

const done = (id: number, content: string, group_id: number | null = null) => task(id, { done: 1, content, group_id });
function filled(d: Parameters<NonNullable<Parameters<typeof openBoard>[0]>>[0]) {
  d.groups = [work, home];
  d.today = [task(1, { content: '买菜' })];
  d.done = [
    done(10, '写周报 Weekly Report', 1),
    done(11, '交周报给王经理', 1),
    done(12, '修好 Weekly 备份脚本', 2),
    done(13, '买牛奶'),
    done(14, 'weekly review 周五'),
  ];
}

describe('the day of each completion', () => {
  it('shows 今天, the month and day, or the whole date in another year, and nothing it cannot read', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 13, 10, 0));
    const b = await openBoard((d) => {
      d.done = [
        task(1, { done: 1, completed_at: new Date(2026, 11, 13, 0, 5).toISOString() }),
        task(2, { done: 1, completed_at: new Date(2026, 11, 12, 23, 55).toISOString() }),
        task(3, { done: 1, completed_at: '2026-12-11 08:00:00' }),
        task(4, { done: 1, completed_at: new Date(2025, 11, 31, 22, 0).toISOString() }),
        task(5, { done: 1, completed_at: '2026-02-30 08:00:00' }),
        task(6, { done: 1, completed_at: 'soon' }),
        task(7, { done: 1, completed_at: null }),
      ];
    });
    await history(b);
    const rows = b.$$('.task-item').map((row) => [text(row.querySelector('.task-content')), text(row.querySelector('.hist-day'))]);
    expect(rows).toEqual([
      ['task 1', '今天'],
      ['task 2', '12-12'],
      ['task 3', '12-11'],
      ['task 4', '2025-12-31'],
      ['task 5', null],
      ['task 6', null],
      ['task 7', null],
    ]);
    expect(b.$$('.hist-day')[2].getAttribute('title')).toBe('完成于 2026-12-11 08:00');
    // The day stands between the text and the row's actions, which keep their names.
    const row = b.$('.task-item') as Element;
    expect([...row.children].map((el) => el.className)).toEqual(['checkbox checked', 'task-content', 'hist-day', 'task-actions']);
    expect(row.querySelector('.task-actions button')?.getAttribute('aria-label')).toBe('删除');
  });

  it('moves 今天 on at midnight with nothing else drawn again', async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 11, 13, 23, 59, 30));
    const b = await openBoard((d) => (d.done = [task(1, { done: 1, completed_at: new Date(2026, 11, 13, 9).toISOString() })]));
    await history(b);
    expect(text(b.$('.hist-day'))).toBe('今天');
    await act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(text(b.$('.hist-day'))).toBe('12-13');
  });
});

describe('searching the history', () => {
  it.each([
    { name: 'Ctrl+F on the todo tab', tab: 'todo', open: 'key' },
    { name: 'Ctrl+F on the history tab', tab: 'history', open: 'key' },
    { name: 'the 🔍 button', tab: 'history', open: 'button' },
  ])('opens with $name, on the history tab, its input named and focused', async (c) => {
    const b = await openBoard(filled);
    if (c.tab === 'history') await history(b);
    else expect(searchButton(b)).toBeNull();
    expect(input(b)).toBeNull();
    if (c.open === 'key') expect(await findKey()).toBe(false);
    else await click(searchButton(b));
    expect(text(b.$('.app-title'))).toBe('已完成');
    expect(input(b)).not.toBeNull();
    expect(document.activeElement).toBe(input(b));
    expect(input(b)?.closest('[role="search"]')).not.toBeNull();
    expect([searchButton(b)?.getAttribute('aria-label'), searchButton(b)?.getAttribute('title')]).toEqual(['搜索已完成', '搜索已完成']);
    expect(searchButton(b)?.getAttribute('aria-expanded')).toBe('true');
    // The window's own buttons keep their places.
    expect(b.$$('.titlebar .icon-btn').map(text)).toEqual(['🕘', '👻', '📌']);
  });

  it.each([
    { query: '周报', select: 0, badge: '2', shown: [['工作', '2', '写周报 Weekly Report', '交周报给王经理']] },
    {
      query: 'WEEKLY', select: 0, badge: '3',
      shown: [['工作', '1', '写周报 Weekly Report'], ['家', '1', '修好 Weekly 备份脚本'], ['未分组', '1', 'weekly review 周五']],
    },
    { query: ' weekly  周 ', select: 0, badge: '2', shown: [['工作', '1', '写周报 Weekly Report'], ['未分组', '1', 'weekly review 周五']] },
    { query: '牛奶', select: 0, badge: '1', shown: [['未分组', '1', '买牛奶']] },
    { query: 'report.', select: 0, badge: '0', shown: [], empty: '没有找到' },
    { query: '周报 牛奶', select: 0, badge: '0', shown: [], empty: '没有找到' },
    // A selected group narrows the list, never the count.
    { query: 'weekly', select: 2, badge: '3', shown: [['家', '1', '修好 Weekly 备份脚本']] },
    { query: '牛奶', select: 1, badge: '1', shown: [], empty: '没有找到' },
    { query: '   ', select: 0, badge: '5', shown: [['工作', '2', '写周报 Weekly Report', '交周报给王经理'], ['家', '1', '修好 Weekly 备份脚本'], ['未分组', '2', '买牛奶', 'weekly review 周五']] },
  ])('"$query" with chip $select shows $shown', async (c) => {
    const b = await openBoard(filled);
    await history(b);
    await click(b.$$('.chip')[c.select]);
    await findKey();
    await type(b, c.query);
    expect(sections(b)).toEqual(c.shown);
    expect(text(b.$('.count-badge'))).toBe(c.badge);
    expect(text(b.$('.list > .empty'))).toBe(c.empty ?? null);
  });

  it('on Escape clears and closes, and gives the focus back to where it was', async () => {
    const b = await openBoard(filled);
    await history(b);
    const row = b.$$<HTMLElement>('.task-item .checkbox')[3];
    row.focus();
    await findKey();
    await type(b, '周报');
    expect(text(b.$('.count-badge'))).toBe('2');
    fireEvent.keyDown(input(b) as Element, { key: 'Escape' });
    await settle();
    expect(input(b)).toBeNull();
    expect(text(b.$('.count-badge'))).toBe('5');
    expect(b.$$('.task-item')).toHaveLength(5);
    // The row had left the page while searched for; its check button is found again.
    expect(row.isConnected).toBe(false);
    expect([document.activeElement?.className, rowOf(document.activeElement)]).toEqual(['checkbox checked', '买牛奶']);
    // Opened again with nothing focused, it starts empty, and the focus goes back to the 🔍 button.
    (document.activeElement as HTMLElement).blur();
    await click(searchButton(b));
    expect(input(b)?.value).toBe('');
    fireEvent.keyDown(input(b) as Element, { key: 'Escape' });
    await settle();
    expect(document.activeElement).toBe(searchButton(b));
  });

  it('starts at the top of the matches, and once it ends the history is back where it was', async () => {
    const b = await openBoard((d) => {
      d.done = Array.from({ length: 3000 }, (_, i) => task(i + 1, { done: 1, content: i % 100 === 0 ? `第 ${i + 1} 条` : `task ${i + 1}` }));
    });
    await history(b);
    const list = b.$('.list') as HTMLElement;
    const far = 2000 * DEFAULT_LAYOUT.rowHeight;
    list.scrollTop = far;
    fireEvent.scroll(list);
    await settle();
    const row = b.$$<HTMLElement>('.task-item').find((el) => text(el.querySelector('.task-content')) === 'task 2002');
    row?.querySelector<HTMLElement>('.checkbox')?.focus();
    expect(rowOf(document.activeElement)).toBe('task 2002');
    await findKey();
    await type(b, '第');
    expect(list.scrollTop).toBe(0);
    expect(text(b.$('.count-badge'))).toBe('30');
    fireEvent.keyDown(input(b) as Element, { key: 'Escape' });
    await settle();
    expect(list.scrollTop).toBe(far);
    expect(rowOf(document.activeElement)).toBe('task 2002');
  });

  it('draws again no row that stays shown while the words change', async () => {
    const b = await openBoard(filled);
    await history(b);
    await findKey();
    const rows = countRenders('HistoryRowView');
    try {
      await type(b, '周');
      expect(rows.take()).toBe(0);
      await type(b, '周报');
      expect(rows.take()).toBe(0);
      // Back to every row: only the three hidden ones are drawn.
      await type(b, '');
      expect(rows.take()).toBe(3);
    } finally {
      rows.stop();
    }
  });

  it('waits for a word being composed in an input method to be committed', async () => {
    const b = await openBoard(filled);
    await history(b);
    await findKey();
    await type(b, 'zhou', { isComposing: true });
    expect(b.$$('.task-item')).toHaveLength(5);
    (input(b) as HTMLInputElement).value = '周';
    fireEvent.compositionEnd(input(b) as Element);
    await settle();
    expect(text(b.$('.count-badge'))).toBe('3');
  });

  it('ends when the todo list is shown, and Ctrl+F is left alone while a dialog asks', async () => {
    const b = await openBoard(filled);
    await history(b);
    await findKey();
    await type(b, '牛奶');
    await history(b);
    await history(b);
    expect(input(b)).toBeNull();
    expect(b.$$('.task-item')).toHaveLength(5);
    await click(b.$('.hist-clear'));
    expect(b.$('.modal')).not.toBeNull();
    expect(await findKey()).toBe(true);
    expect(input(b)).toBeNull();
  });
});
