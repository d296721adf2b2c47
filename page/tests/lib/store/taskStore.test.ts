// @vitest-environment node
// The task store against the real database bridge and a fresh database file per test.
import { rmSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { dayString } from '../../../src/lib/store/dayString';
import type { DatabaseInvoke } from '../../../src/lib/host/commands';
import { createStore, groupPalette } from '../../../src/lib/store/taskStore';
import { charCount, MAX_TEXT_CHARS } from '../../../src/lib/store/textLimit';
import type { Task } from '../../../src/lib/store/types';
import { requireHarness } from '../../support/bridgeHarness';
import { local, STALE_UPDATED_AT, useStoreFixture } from '../../support/storeFixture';

requireHarness();

const fx = useStoreFixture();

const loads = () => fx.calls.filter((c) => c.cmd === 'db.load').length;
const contents = (tasks: Task[]) => tasks.map((t) => t.content);

describe('openDatabase', () => {
  it('shares one load among concurrent and later callers', async () => {
    const first = await Promise.all([fx.store.openDatabase(), fx.store.getSetting('pin_mode'), fx.store.listGroups()]);
    await fx.store.openDatabase();
    expect(first[0]).toBe('sqlite:todo.db');
    expect(loads()).toBe(1);
  });

  it('forgets a failed load before its callers hear of it, so a retry loads afresh', async () => {
    // A plain file where the data folder belongs makes the host's load fail.
    writeFileSync(fx.harness.dataFolder, '');
    const retried: Promise<string>[] = [];
    const waiting = [fx.store.openDatabase(), fx.store.listGroups()].map((call) =>
      call.catch((error: Error) => {
        // The file goes once: by the second caller, the first one's retry may have made the folder.
        if (retried.length === 0) rmSync(fx.harness.dataFolder, { force: true });
        retried.push(fx.store.openDatabase());
        throw error;
      }),
    );
    for (const call of waiting) await expect(call).rejects.toThrow("Couldn't create app config dir");
    expect(loads()).toBe(2);
    await expect(Promise.all(retried)).resolves.toEqual(['sqlite:todo.db', 'sqlite:todo.db']);
    await expect(fx.store.listGroups()).resolves.toEqual([]);
    expect(loads()).toBe(2);
  });
});

describe('todayString', () => {
  it.each([
    [local(2026, 1, 5, 0), '2026-01-05'],
    [local(2026, 12, 31, 23), '2026-12-31'],
    [new Date(987, 8, 9, 12), '0987-09-09'],
  ])('%s is %s', (now, day) => {
    fx.now = now;
    expect(fx.store.todayString()).toBe(day);
  });

  it('is the local calendar day, not the UTC one', () => {
    const saved = process.env.TZ;
    process.env.TZ = 'America/Los_Angeles';
    try {
      // 03:00 UTC on 5 March is still the evening of 4 March in Los Angeles.
      fx.now = new Date(Date.UTC(2026, 2, 5, 3));
      expect(fx.store.todayString()).toBe('2026-03-04');
      expect(dayString(fx.now)).toBe('2026-03-04');
    } finally {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    }
  });
});

describe('settings', () => {
  it.each([
    ['a stored value', "('pin_mode', 'top')", undefined, 'top'],
    ['a stored null, with a fallback', "('pin_mode', NULL)", 'none', 'none'],
    ['a stored null, without a fallback', "('pin_mode', NULL)", undefined, ''],
    ['an absent key, with a fallback', "('other', 'x')", 'none', 'none'],
    ['a stored empty text', "('pin_mode', '')", 'none', ''],
  ])('getSetting reads %s', async (_case, row, fallback, expected) => {
    await fx.exec(`INSERT INTO settings (key, value) VALUES ${row}`);
    await expect(fx.store.getSetting('pin_mode', fallback)).resolves.toBe(expected);
  });

  it('setSetting inserts, then replaces', async () => {
    await fx.store.setSetting('last_group_id', '3');
    await fx.store.setSetting('last_group_id', '');
    await fx.store.setSetting('pin_mode', 'desktop');
    expect(await fx.query('SELECT key, value FROM settings ORDER BY key')).toEqual([
      { key: 'last_group_id', value: '' },
      { key: 'pin_mode', value: 'desktop' },
    ]);
  });
});

describe('groups', () => {
  it('addGroup stores the trimmed name with a colour of the palette; listGroups keeps creation order', async () => {
    const draws = [0, 0.999999, 0.5];
    fx.random = () => draws.shift()!;
    await fx.store.addGroup('  Work\t');
    await fx.store.addGroup('Home');
    await fx.store.addGroup('\n Errands ');

    expect(await fx.store.listGroups()).toEqual([
      { id: 1, name: 'Work', color: groupPalette[0], sort: 0 },
      { id: 2, name: 'Home', color: groupPalette[6], sort: 0 },
      { id: 3, name: 'Errands', color: groupPalette[3], sort: 0 },
    ]);
  });

  it('addGroup without a set draw still picks a palette colour', async () => {
    for (const name of ['a', 'b', 'c', 'd']) await fx.store.addGroup(name);
    for (const group of await fx.store.listGroups()) expect(groupPalette).toContain(group.color);
  });

  it('addGroup with a name in use fails with the database text and adds nothing', async () => {
    await fx.store.addGroup('Work');
    await expect(fx.store.addGroup(' Work ')).rejects.toThrow(
      new Error('error returned from database: (code: 2067) UNIQUE constraint failed: task_groups.name'),
    );
    expect((await fx.store.listGroups()).map((g) => g.name)).toEqual(['Work']);
  });

  it('deleteGroup removes the group and ungroups its open and completed tasks in one statement', async () => {
    await fx.store.addGroup('Gone');
    await fx.store.addGroup('Kept');
    const [gone, kept] = await fx.store.listGroups();
    const open = await fx.insertTask({ due_date: '2026-03-05', group_id: gone.id });
    const done = await fx.insertTask({ due_date: '2026-03-01', group_id: gone.id, done: 1, completed_at: '2026-03-01T08:00:00.000Z' });
    const other = await fx.insertTask({ due_date: '2026-03-05', group_id: kept.id });
    fx.calls.length = 0;

    await fx.store.deleteGroup(gone.id);

    // One statement: a page stopped at any point leaves the group either whole or gone.
    expect(fx.calls.map((c) => [c.query, c.values])).toEqual([['DELETE FROM task_groups WHERE id = $1', [gone.id]]]);
    expect(await fx.store.listGroups()).toEqual([kept]);
    expect(await fx.task(open)).toMatchObject({ group_id: null, done: 0 });
    expect(await fx.task(done)).toMatchObject({ group_id: null, done: 1 });
    expect(await fx.task(other)).toMatchObject({ group_id: kept.id });
  });
});

describe('the length of a text', () => {
  const fits = 'x'.repeat(MAX_TEXT_CHARS);
  const over = 'x'.repeat(MAX_TEXT_CHARS + 1);
  const pasted = '粘'.repeat(1024 * 1024);
  const refusal = (count: number) => new Error(`内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${count} 字。`);

  const stored = async () => [
    ...(await fx.query<{ text: string }>('SELECT content AS text FROM tasks')),
    ...(await fx.query<{ text: string }>('SELECT name AS text FROM task_groups')),
  ].map((r) => r.text);

  it.each([
    ['at the limit', fits, fits],
    ['at the limit once trimmed', `  ${fits}\n`, fits],
    ['of emoji at the limit, twice as many UTF-16 units', '🎉'.repeat(MAX_TEXT_CHARS), '🎉'.repeat(MAX_TEXT_CHARS)],
  ])('a text %s is stored whole, as task and as group name', async (_case, text, kept) => {
    await fx.store.addTask(text);
    await fx.store.addGroup(text);
    expect(await stored()).toEqual([kept, kept]);
  });

  it.each([
    ['one past the limit', over, MAX_TEXT_CHARS + 1],
    ['of emoji one past the limit', '🎉'.repeat(MAX_TEXT_CHARS + 1), MAX_TEXT_CHARS + 1],
    ['pasted, about a megabyte', pasted, pasted.length],
  ])('a text %s is refused, as task and as group name, before anything is sent', async (_case, text, count) => {
    await expect(fx.store.addTask(text, null)).rejects.toThrow(refusal(count));
    await expect(fx.store.addGroup(text)).rejects.toThrow(refusal(count));
    expect(fx.calls).toEqual([]);
    expect(await stored()).toEqual([]);
  });

  it('counts code points: an emoji is one, a combining accent one more', () => {
    expect([charCount(''), charCount('买牛奶'), charCount('🎉a'), charCount('e\u0301')]).toEqual([0, 3, 2, 2]);
  });
});

describe('tasks', () => {
  it('addTask stores the trimmed text, due today, open, not urgent, with the group or none', async () => {
    await fx.store.addGroup('Work');
    fx.now = local(2026, 3, 5, 23);
    await fx.store.addTask('  call the bank \n', 1);
    await fx.store.addTask('\t买牛奶\u3000', null);
    await fx.store.addTask('no group either');

    const rows = await fx.query<Task>('SELECT * FROM tasks ORDER BY id');
    expect(rows.map(({ content, group_id, due_date, done, urgent, progress, recur, completed_at }) => ({
      content, group_id, due_date, done, urgent, progress, recur, completed_at,
    }))).toEqual([
      { content: 'call the bank', group_id: 1, due_date: '2026-03-05', done: 0, urgent: 0, progress: 0, recur: null, completed_at: null },
      { content: '买牛奶', group_id: null, due_date: '2026-03-05', done: 0, urgent: 0, progress: 0, recur: null, completed_at: null },
      { content: 'no group either', group_id: null, due_date: '2026-03-05', done: 0, urgent: 0, progress: 0, recur: null, completed_at: null },
    ]);
  });

  it("listOpenTasksForToday lists today's open tasks, urgent first, newest first within each", async () => {
    fx.now = local(2026, 3, 5);
    for (const content of ['a', 'b', 'c', 'd', 'finished']) await fx.store.addTask(content);
    await fx.insertTask({ content: 'yesterday', due_date: '2026-03-04' });
    await fx.insertTask({ content: 'tomorrow', due_date: '2026-03-06' });
    const byContent = new Map((await fx.query<Task>('SELECT * FROM tasks')).map((t) => [t.content, t]));
    await fx.store.setTaskUrgent(byContent.get('b')!, true);
    await fx.store.setTaskUrgent(byContent.get('d')!, true);
    await fx.store.setTaskUrgent(byContent.get('c')!, true);
    await fx.store.setTaskUrgent(byContent.get('c')!, false);
    await fx.store.setTaskDone(byContent.get('finished')!, true);

    const open = await fx.store.listOpenTasksForToday();
    expect(contents(open)).toEqual(['d', 'b', 'c', 'a']);
    expect(open.map((t) => t.urgent)).toEqual([1, 1, 0, 0]);
  });

  it('setTaskUrgent stores 1 and 0 and renews updated_at', async () => {
    const id = await fx.insertTask({ due_date: '2026-03-05' });
    await fx.store.setTaskUrgent({ id }, true);
    const urgent = await fx.task(id);
    expect(urgent).toMatchObject({ urgent: 1 });
    expect(urgent!.updated_at).not.toBe(STALE_UPDATED_AT);
    await fx.store.setTaskUrgent({ id }, false);
    expect(await fx.task(id)).toMatchObject({ urgent: 0 });
  });

  it('listDoneTasks lists every completed task of every day and group, latest completion first', async () => {
    await fx.store.addGroup('Work');
    const ids: Record<string, number> = {};
    for (const [content, due, group] of [
      ['early', '2026-03-05', null],
      ['tie-older-id', '2026-03-05', 1],
      ['tie-newer-id', '2026-03-05', null],
      ['last week', '2026-02-26', 1],
      ['open', '2026-03-05', null],
    ] as const) {
      ids[content] = await fx.insertTask({ content, due_date: due, group_id: group });
    }
    const finish = async (content: string, at: Date) => {
      fx.now = at;
      await fx.store.setTaskDone({ id: ids[content] }, true);
    };
    await finish('tie-older-id', new Date(Date.UTC(2026, 2, 5, 9, 0, 0, 500)));
    await finish('early', new Date(Date.UTC(2026, 2, 5, 8, 59, 59, 999)));
    await finish('last week', new Date(Date.UTC(2026, 1, 26, 17)));
    await finish('tie-newer-id', new Date(Date.UTC(2026, 2, 5, 9, 0, 0, 500)));

    expect(contents(await fx.store.listDoneTasks())).toEqual(['tie-newer-id', 'tie-older-id', 'early', 'last week']);
  });

  it('setTaskDone stamps completed_at as UTC ISO text with milliseconds; reopening clears it; the day stays', async () => {
    const id = await fx.insertTask({ due_date: '2026-03-02' });
    fx.now = new Date(Date.UTC(2026, 2, 5, 1, 2, 3, 45));

    await fx.store.setTaskDone({ id }, true);
    const done = await fx.task(id);
    expect(done).toMatchObject({ done: 1, completed_at: '2026-03-05T01:02:03.045Z', due_date: '2026-03-02' });
    expect(done!.updated_at).not.toBe(STALE_UPDATED_AT);

    await fx.store.setTaskDone(done!, false);
    expect(await fx.task(id)).toMatchObject({ done: 0, completed_at: null, due_date: '2026-03-02' });
    // Reopened on an earlier day: in neither list until a roll-over dates it today.
    expect(await fx.store.listOpenTasksForToday()).toEqual([]);
    expect(await fx.store.listDoneTasks()).toEqual([]);
  });

  it.each([
    ['null', null, ['open loose', 'done in 1', 'done in 2']],
    ['a group', 1, ['done loose', 'open loose', 'done in 2']],
  ])('clearDoneTasks(%s) deletes only the completed tasks of that group', async (_case, groupId, left) => {
    await fx.store.addGroup('One');
    await fx.store.addGroup('Two');
    const completed = { done: 1, completed_at: '2026-03-05T08:00:00.000Z' };
    await fx.insertTask({ content: 'done loose', due_date: '2026-03-05', ...completed });
    await fx.insertTask({ content: 'open loose', due_date: '2026-03-05' });
    await fx.insertTask({ content: 'done in 1', due_date: '2026-03-05', group_id: 1, ...completed });
    await fx.insertTask({ content: 'done in 2', due_date: '2026-03-05', group_id: 2, ...completed });

    await fx.store.clearDoneTasks(groupId);

    expect(contents(await fx.query<Task>('SELECT * FROM tasks ORDER BY id'))).toEqual(left);
  });

  it('deleteTask deletes that task only', async () => {
    const gone = await fx.insertTask({ content: 'gone', due_date: '2026-03-05' });
    await fx.insertTask({ content: 'kept', due_date: '2026-03-05' });
    await fx.store.deleteTask(gone);
    expect(contents(await fx.query<Task>('SELECT * FROM tasks'))).toEqual(['kept']);
  });
});

describe('editing, recurrence and restoring', () => {
  it('editTask stores the trimmed text of that task only and renews its updated_at', async () => {
    const id = await fx.insertTask({ content: 'old', due_date: '2026-03-05' });
    const other = await fx.insertTask({ content: 'other', due_date: '2026-03-05' });
    await fx.store.editTask(id, '\t new text 🎉 \n');
    const row = await fx.task(id);
    expect(row).toMatchObject({ content: 'new text 🎉' });
    expect(row!.updated_at).not.toBe(STALE_UPDATED_AT);
    expect(await fx.task(other)).toMatchObject({ content: 'other', updated_at: STALE_UPDATED_AT });
  });

  it.each([
    ['empty', '', '内容不能为空，原来的内容没有改。'],
    ['only white space', ' \t\u3000\n', '内容不能为空，原来的内容没有改。'],
    ['one past the limit', 'x'.repeat(MAX_TEXT_CHARS + 1), `内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${MAX_TEXT_CHARS + 1} 字。`],
  ])('editTask refuses a text %s before anything is sent and keeps the old one', async (_case, text, message) => {
    const id = await fx.insertTask({ content: 'kept', due_date: '2026-03-05' });
    await expect(fx.store.editTask(id, text)).rejects.toThrow(new Error(message));
    expect(fx.calls).toEqual([]);
    expect(await fx.task(id)).toMatchObject({ content: 'kept', updated_at: STALE_UPDATED_AT });
  });

  it('setTaskRecur stores daily, weekday and none in turn, renewing updated_at', async () => {
    const id = await fx.insertTask({ due_date: '2026-03-05' });
    for (const recur of ['daily', 'weekday', null] as const) {
      await fx.exec('UPDATE tasks SET updated_at = $1 WHERE id = $2', [STALE_UPDATED_AT, id]);
      await fx.store.setTaskRecur(id, recur);
      expect(await fx.task(id)).toMatchObject({ recur });
      expect((await fx.task(id))!.updated_at).not.toBe(STALE_UPDATED_AT);
    }
  });

  it.each([['monthly'], [''], ['DAILY'], [undefined], [1]])('setTaskRecur refuses %j and sends nothing', async (recur) => {
    const id = await fx.insertTask({ due_date: '2026-03-05', recur: 'daily' });
    await expect(fx.store.setTaskRecur(id, recur as never)).rejects.toThrow('不认识的重复方式');
    expect(fx.calls).toEqual([]);
    expect(await fx.task(id)).toMatchObject({ recur: 'daily' });
  });

  it('restoreTask brings a deleted task back with every column, under its old id', async () => {
    await fx.store.addGroup('Work');
    const id = await fx.insertTask({
      content: '周报 '.repeat(3),
      due_date: '2026-03-05',
      group_id: 1,
      urgent: 1,
      progress: 40,
      recur: 'weekday',
      done: 1,
      completed_at: '2026-03-05T08:00:00.000Z',
    });
    await fx.exec("UPDATE tasks SET created_at = '2026-01-02 03:04:05' WHERE id = $1", [id]);
    await fx.insertTask({ content: 'newer', due_date: '2026-03-05' });
    const before = await fx.task(id);
    await fx.store.deleteTask(id);

    await fx.store.restoreTask(before!);

    expect(await fx.task(id)).toEqual(before);
    expect(contents(await fx.query<Task>('SELECT * FROM tasks ORDER BY id'))).toEqual([before!.content, 'newer']);
  });

  it('restoreTask takes a new id when the old one is taken, and no group when its group is gone', async () => {
    await fx.store.addGroup('Gone');
    const id = await fx.insertTask({ content: 'back', due_date: '2026-03-05', group_id: 1 });
    const before = (await fx.task(id))!;
    await fx.store.deleteTask(id);
    await fx.store.deleteGroup(1);
    await fx.exec("INSERT INTO tasks (id, content, due_date) VALUES ($1, 'squatter', '2026-03-05')", [id]);

    await fx.store.restoreTask(before);

    const rows = await fx.query<Task>('SELECT * FROM tasks ORDER BY id');
    expect(contents(rows)).toEqual(['squatter', 'back']);
    const { id: newId, group_id, ...rest } = rows[1];
    const { id: _old, group_id: _group, ...kept } = before;
    expect([newId > id, group_id]).toEqual([true, null]);
    expect(rest).toEqual(kept);
  });

  it('restoreTask brings back a text longer than today’s limit whole', async () => {
    const long = 'x'.repeat(MAX_TEXT_CHARS + 10);
    const id = await fx.insertTask({ content: long, due_date: '2026-03-05' });
    const before = (await fx.task(id))!;
    await fx.store.deleteTask(id);
    await fx.store.restoreTask(before);
    expect(await fx.task(id)).toEqual(before);
  });
});

describe('rows held between reads', () => {
  it('hands out the same rows while the bridge finds nothing changed, and reads afresh after any write', async () => {
    await fx.store.addTask('a');
    const first = await fx.store.listOpenTasksForToday();
    const again = await fx.store.listOpenTasksForToday();
    expect(again).toBe(first);
    expect(contents(again)).toEqual(['a']);

    await fx.exec("UPDATE tasks SET content = 'b'");
    expect(contents(await fx.store.listOpenTasksForToday())).toEqual(['b']);
  });

  it('after a write, hands out the rows that did not change as the objects it handed out before', async () => {
    await fx.store.addTask('a');
    await fx.store.addTask('b');
    const first = await fx.store.listOpenTasksForToday();
    await fx.exec("UPDATE tasks SET content = 'B' WHERE content = 'b'");
    const second = await fx.store.listOpenTasksForToday();
    expect(contents(second)).toEqual(['B', 'a']);
    expect(second[0]).not.toBe(first[0]);
    expect(second[1]).toBe(first[1]);
  });

  it('holds a bounded number of reads; one let go is read with its rows again', async () => {
    await fx.store.setSetting('key 0', 'zero');
    const answers: unknown[] = [];
    const store = createStore({
      invoke: (async (cmd: 'db.select', args: never) => {
        const answer = await fx.harness.invoke(cmd, args);
        if (cmd === 'db.select') answers.push(answer);
        return answer;
      }) as DatabaseInvoke,
    });
    for (let i = 0; i <= 40; i++) await store.getSetting(`key ${i}`);
    answers.length = 0;

    expect(await store.getSetting('key 40')).toBe('');
    expect(await store.getSetting('key 0')).toBe('zero');
    expect(answers).toEqual([
      { version: expect.any(String), unchanged: true },
      { version: expect.any(String), rows: [{ value: 'zero' }] },
    ]);
  });
});
