// Which completed tasks a search finds: every word, anywhere in the text, in any case.
import { describe, expect, it } from 'vitest';
import { matchingTasks, sameOrNext, searchWords } from '../../../src/features/board/historySearch';
import type { Task } from '../../../src/lib/store/types';
import { task } from './boardFixture';

const texts = ['写周报 Weekly report', '交周报给王经理', '买牛奶', 'Fix the (broken) regex a.b', 'AB test 周五', 'weekly REVIEW'];
const tasks: Task[] = texts.map((content, i) => task(i + 1, { done: 1, content }));
const found = (query: string, list: readonly Task[] = tasks) => matchingTasks(list, searchWords(query)).map((t) => t.id);

describe('searching the history', () => {
  it.each([
    { query: '周报', ids: [1, 2] },
    { query: 'weekly', ids: [1, 6] },
    { query: 'WEEKLY', ids: [1, 6] },
    { query: 'weekly review', ids: [6] },
    { query: '  周报   weekly ', ids: [1] },
    { query: '周报\u3000王', ids: [2] },
    { query: 'review weekly', ids: [6] },
    { query: '周', ids: [1, 2, 5] },
    { query: '牛奶 周报', ids: [] },
    { query: 'a.b', ids: [4] },
    { query: '(broken)', ids: [4] },
    { query: '.*', ids: [] },
    { query: '[', ids: [] },
    { query: 'ab', ids: [5] },
  ])('"$query" finds $ids', ({ query, ids }) => {
    expect(found(query)).toEqual(ids);
  });

  it.each(['', '   ', '\t\n'])('%j is no search: the list itself', (query) => {
    expect(matchingTasks(tasks, searchWords(query))).toBe(tasks);
  });

  it('hands on the list itself when every task matches', () => {
    const weekly = [tasks[0], tasks[5]];
    expect(matchingTasks(weekly, searchWords('Weekly'))).toBe(weekly);
  });

  it('hands on the last list when a keystroke finds the same tasks', () => {
    const last = matchingTasks(tasks, searchWords('wee'));
    const next = matchingTasks(tasks, searchWords('week'));
    expect(next).not.toBe(last);
    expect(sameOrNext(last, next)).toBe(last);
    for (const other of [matchingTasks(tasks, searchWords('weekly rev')), [...last].reverse(), [...last, tasks[0]]]) {
      expect(sameOrNext(last, other)).toBe(other);
    }
  });

  it('searches a reloaded list by its own texts', () => {
    expect(found('牛奶')).toEqual([3]);
    const reloaded = tasks.map((t) => (t.id === 3 ? { ...t, content: '买面包' } : t));
    expect(found('牛奶', reloaded)).toEqual([]);
    expect(found('面包', reloaded)).toEqual([3]);
    // The first list is still searched by its own.
    expect(found('牛奶')).toEqual([3]);
  });
});
