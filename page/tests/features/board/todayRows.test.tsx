// Opening on a long list of today's tasks: a screenful of rows is drawn first, the rest by the
// next frame; afterwards every reload draws the whole list at once.
import { cleanup } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { screenfulOfRows } from '../../../src/features/board/useFirstScreenful';
import type { Task } from '../../../src/lib/store/types';
import { type Board, openBoard, settle, task } from './boardFixture';

afterEach(cleanup);

const SCREENFUL = screenfulOfRows(window.innerHeight);
const open = (n: number, from = 1): Task[] => Array.from({ length: n }, (_, i) => task(from + n - 1 - i));
const ids = (b: Board) => b.$$('.list > .task-item').map((row) => Number(row.dataset.taskId));

/** Lets animation frames pass until `done` holds; fails after a deadline. */
async function until(done: () => boolean): Promise<void> {
  const deadline = Date.now() + 5000;
  while (!done()) {
    if (Date.now() > deadline) throw new Error('timed out waiting for the rows');
    await new Promise((resolve) => requestAnimationFrame(resolve));
    await settle();
  }
}

describe("today's list on opening", () => {
  it.each([
    { name: 'a list longer than a screen shows its top screenful first', rows: SCREENFUL + 50, first: SCREENFUL },
    { name: 'a list that fits is drawn whole at once', rows: SCREENFUL, first: SCREENFUL },
    { name: 'a short list is drawn whole at once', rows: 3, first: 3 },
  ])('$name, then every row in order', async (c) => {
    const tasks = open(c.rows);
    const b = await openBoard((d) => (d.today = tasks));
    expect(ids(b)).toEqual(tasks.slice(0, c.first).map((t) => t.id));
    await until(() => ids(b).length === c.rows);
    expect(ids(b)).toEqual(tasks.map((t) => t.id));
  });

  it('draws every row at once on a later reload, and the focused row keeps the focus', async () => {
    const b = await openBoard((d) => (d.today = open(5)));
    await until(() => ids(b).length === 5);
    const last = b.$$<HTMLElement>('.list > .task-item .checkbox')[4];
    last.focus();
    // Many more tasks come in above the focused one, pushing it far below the first screen.
    b.data.today = [...open(SCREENFUL + 50, 100), ...open(5)];
    await b.event('tasks-changed', null);
    await settle();
    expect(ids(b)).toHaveLength(SCREENFUL + 55);
    expect(document.activeElement).toBe(last);
  });

  it('starts empty and fills once the first read brings rows', async () => {
    const b = await openBoard();
    expect(b.$('.empty')?.textContent).toBe('今天没有待办 🎉');
    b.data.today = open(SCREENFUL + 10);
    await b.event('tasks-changed', null);
    await settle();
    expect(ids(b)).toHaveLength(SCREENFUL);
    await until(() => ids(b).length === SCREENFUL + 10);
  });
});
