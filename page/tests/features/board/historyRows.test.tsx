// A long history on the board: only the rows near the visible part of the list are drawn, blank
// space of their height stands in for the rest, and scrolling brings every row in.
import { cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_LAYOUT } from '../../../src/features/board/historyWindow';
import type { Task } from '../../../src/lib/store/types';
import { type Board, home, openBoard, settle, task, work } from './boardFixture';
import { countRenders } from '../../support/countRenders';

afterEach(() => {
  vi.restoreAllMocks();
  cleanup();
});

// The test page lays nothing out: the list is as high as the window, and rows have the default
// height until measured.
const VIEW = window.innerHeight;
const ROW = DEFAULT_LAYOUT.rowHeight;

/** `n` completed tasks, ids from `from`, in groups by `groupOf(i)`. */
function done(n: number, from: number, groupOf: (i: number) => number | null): Task[] {
  return Array.from({ length: n }, (_, i) => task(from + i, { done: 1, group_id: groupOf(i) }));
}

async function openHistory(history: Task[]): Promise<Board> {
  const b = await openBoard((d) => {
    d.groups = [work, home];
    d.done = history;
  });
  fireEvent.click(b.$$('.titlebar .icon-btn')[0]);
  await settle();
  return b;
}

const list = (b: Board) => b.$('.list') as HTMLElement;
const drawn = (b: Board) => b.$$('.hist-section .task-content').map((el) => el.textContent);
const spaces = (section: Element) =>
  [...section.children].filter((el) => el.getAttribute('aria-hidden') === 'true').map((el) => (el as HTMLElement).style.height);

async function scrollTo(b: Board, top: number): Promise<void> {
  list(b).scrollTop = top;
  fireEvent.scroll(list(b));
  await settle();
}

describe('a long history', () => {
  // 10,000 completed: 4,000 in each group, 2,000 without one.
  const big = () => done(10000, 1, (i) => (i % 5 === 4 ? null : i % 5 < 2 ? 1 : 2));

  it('draws a bounded number of rows, with every count and text of the sections', async () => {
    const b = await openHistory(big());
    const rows = b.$$('.task-item');
    expect(rows.length).toBeGreaterThan(VIEW / ROW);
    expect(rows.length).toBeLessThan(200);
    const heads = b.$$('.hist-section').map((s) => [
      s.querySelector('.hist-name')?.textContent,
      s.querySelector('.hist-count')?.textContent,
      s.querySelector('.hist-clear')?.getAttribute('title'),
    ]);
    expect(heads).toEqual([
      ['工作', '4000', '清空「工作」的全部已完成记录'],
      ['家', '4000', '清空「家」的全部已完成记录'],
      ['未分组', '2000', '清空「未分组」的全部已完成记录'],
    ]);
    expect(b.$('.titlebar .count-badge')?.textContent).toBe('10000');
    // The first section starts with its newest rows; the space below stands in for the rest.
    const [first, second, third] = b.$$('.hist-section');
    const firstRows = first.querySelectorAll('.task-item').length;
    expect(first.querySelector('.task-content')?.textContent).toBe('task 1');
    expect(spaces(first)).toEqual([`${(4000 - firstRows) * ROW}px`]);
    expect(spaces(second)).toEqual([`${4000 * ROW}px`]);
    expect(spaces(third)).toEqual([`${2000 * ROW}px`]);
  });

  it('draws the rows scrolled to, and only the rows coming into reach', async () => {
    const b = await openHistory(big());
    const rows = countRenders('HistoryRowView');
    try {
      // Row 3000 of the second section ("家", tasks 3, 4, 8, 9, ...: every id with i % 5 in 2..3).
      const second = DEFAULT_LAYOUT.start + DEFAULT_LAYOUT.headHeight + 4000 * ROW + DEFAULT_LAYOUT.gap;
      await scrollTo(b, second + DEFAULT_LAYOUT.headHeight + 3000 * ROW);
      const homeIds = big().filter((t) => t.group_id === 2).map((t) => `task ${t.id}`);
      const shown = drawn(b);
      expect(shown).toContain(homeIds[3000]);
      expect(shown).toContain(homeIds[3000 + Math.floor(VIEW / ROW)]);
      expect(shown).not.toContain('task 1');
      expect(b.$$('.task-item').length).toBeLessThan(200);
      rows.take();
      // A few rows further: nothing new comes into reach, nothing is drawn again.
      await scrollTo(b, list(b).scrollTop + 3 * ROW);
      expect(rows.take()).toBe(0);
      // A screen further: only the rows that came into reach are drawn.
      await scrollTo(b, list(b).scrollTop + VIEW);
      const fresh = rows.take();
      expect(fresh).toBeGreaterThan(0);
      expect(fresh).toBeLessThanOrEqual(Math.ceil(VIEW / ROW) + 40);
    } finally {
      rows.stop();
    }
  });

  it('lets every completed task be reached by scrolling from the top to the end', async () => {
    const history = done(1500, 1, (i) => (i < 700 ? 1 : i < 710 ? 2 : null));
    const b = await openHistory(history);
    const seen = new Set(drawn(b));
    const total = 3 * (DEFAULT_LAYOUT.headHeight + DEFAULT_LAYOUT.gap) + 1500 * ROW;
    for (let top = 0; top <= total; top += VIEW) {
      await scrollTo(b, top);
      for (const text of drawn(b)) seen.add(text);
    }
    expect(seen.size).toBe(1500);
    // At the end, the last task is drawn with its row actions.
    const last = b.$$('.hist-section').at(-1)?.querySelectorAll('.task-item');
    expect(last?.[last.length - 1].querySelector('.task-content')?.textContent).toBe('task 1500');
    expect(last?.[last.length - 1].querySelector('.danger')?.getAttribute('title')).toBe('删除');
  });

  it('asks to delete a row found far down, and checks it off', async () => {
    const b = await openHistory(big());
    await scrollTo(b, 9000 * ROW);
    const row = b.$$('.task-item').at(-1) as HTMLElement;
    const content = row.querySelector('.task-content')?.textContent;
    fireEvent.click(row.querySelector('.danger') as Element);
    await settle();
    expect(b.$('.modal-text')?.textContent).toBe(`删除这条已完成记录「${content}」？删除后无法恢复。`);
    fireEvent.click(b.$('.modal-actions > .btn') as Element);
    await settle();
    fireEvent.click(b.$$('.task-item').at(-1)?.querySelector('.checkbox') as Element);
    await settle();
    expect(b.writes().filter((w) => w.startsWith('setTaskDone'))).toEqual([`setTaskDone(${content?.replace('task ', '')}, false)`]);
  });

  it('measures the row height from the drawn rows, leaving out one grown under the pointer', async () => {
    const hovered = 'task 1';
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      let height = 0;
      if (this.classList.contains('task-item')) {
        height = this.querySelector('.task-content')?.textContent === hovered ? 60 : 41;
      } else if (this.classList.contains('hist-head')) height = 25;
      return { x: 0, y: 0, left: 0, top: 0, width: 300, height, right: 300, bottom: height, toJSON: () => ({}) };
    });
    const b = await openHistory(done(3000, 1, () => 1));
    const section = b.$('.hist-section') as HTMLElement;
    const rows = section.querySelectorAll('.task-item').length;
    expect(spaces(section)).toEqual([`${(3000 - rows) * 41}px`]);
  });

  it('on a reload with nothing changed draws no row again', async () => {
    const b = await openHistory(big());
    const rows = countRenders('HistoryRowView');
    try {
      await b.event('tasks-changed', null);
      await settle();
      expect(rows.take()).toBe(0);
    } finally {
      rows.stop();
    }
  });
});
