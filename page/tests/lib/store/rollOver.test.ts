// @vitest-environment node
// The daily roll-over against the real database bridge and a fresh database file per test.
import { describe, expect, it } from 'vitest';
import { createStore } from '../../../src/lib/store/taskStore';
import { requireHarness } from '../../support/bridgeHarness';
import { local, STALE_UPDATED_AT, useStoreFixture } from '../../support/storeFixture';

requireHarness();

const READ_LAST_OPEN = 'SELECT value FROM settings WHERE key = $1';
const CARRY_OVER = [
  'UPDATE tasks',
  "     SET due_date = $1, updated_at = datetime('now','localtime')",
  '     WHERE due_date < $1 AND done = 0 AND recur IS NULL',
].join('\n');
const RENEW_DAILY = [
  'UPDATE tasks',
  "     SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
  "     WHERE recur = 'daily' AND due_date <= $1",
].join('\n');
const RENEW_WEEKDAY = [
  'UPDATE tasks',
  "       SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
  "       WHERE recur = 'weekday' AND due_date <= $1",
].join('\n');
const PULL_BACK = [
  'UPDATE tasks',
  "     SET due_date = $1, updated_at = datetime('now','localtime')",
  '     WHERE due_date > $1 AND due_date <= $2 AND done = 0 AND recur IS NULL',
].join('\n');
const WRITE_SETTING = 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = $2';

describe('rollOverTasks', () => {
  const fx = useStoreFixture();

  const lastOpenDate = async () =>
    (await fx.query<{ value: string }>("SELECT value FROM settings WHERE key = 'last_open_date'"))[0]?.value;

  it('on a new database runs every step, one after another, moves nothing and stores today', async () => {
    fx.now = local(2026, 3, 5); // a Thursday

    await expect(fx.store.rollOverTasks()).resolves.toBe(0);

    expect(fx.calls.map(({ cmd, query, values }) => [cmd, query, values])).toEqual([
      ['db.load', undefined, undefined],
      ['db.select', READ_LAST_OPEN, ['last_open_date']],
      ['db.execute', CARRY_OVER, ['2026-03-05']],
      ['db.execute', RENEW_DAILY, ['2026-03-05']],
      ['db.execute', RENEW_WEEKDAY, ['2026-03-05']],
      ['db.execute', WRITE_SETTING, ['last_open_date', '2026-03-05']],
    ]);
    expect(fx.calls.every((c) => c.unanswered === 0)).toBe(true);
    expect(await lastOpenDate()).toBe('2026-03-05');
    expect(await fx.query('SELECT * FROM tasks')).toEqual([]);
  });

  it('a second run the same day returns 0 after reading the setting only', async () => {
    fx.now = local(2026, 3, 5, 8);
    await fx.store.rollOverTasks();
    const old = await fx.insertTask({ due_date: '2026-03-02' });
    fx.calls.length = 0;
    fx.now = local(2026, 3, 5, 23);

    await expect(fx.store.rollOverTasks()).resolves.toBe(0);

    expect(fx.calls.map(({ cmd, query, values }) => [cmd, query, values])).toEqual([
      ['db.select', READ_LAST_OPEN, ['last_open_date']],
    ]);
    expect((await fx.task(old))?.due_date).toBe('2026-03-02');
  });

  it('carries over open one-off tasks of earlier days only, and counts just those', async () => {
    await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', '2026-03-02')");
    const before = (await fx.query<{ t: string }>("SELECT datetime('now','localtime') AS t"))[0].t;
    const stale = await fx.insertTask({ content: 'stale', due_date: '2026-03-02' });
    const done = await fx.insertTask({
      content: 'done',
      due_date: '2026-03-02',
      done: 1,
      completed_at: '2026-03-02T09:00:00.000Z',
    });
    const future = await fx.insertTask({ content: 'future', due_date: '2026-03-06' });
    const current = await fx.insertTask({ content: 'current', due_date: '2026-03-05' });
    const daily = await fx.insertTask({ content: 'daily', due_date: '2026-03-04', recur: 'daily' });
    fx.now = local(2026, 3, 5);

    await expect(fx.store.rollOverTasks()).resolves.toBe(1);

    const moved = await fx.task(stale);
    expect(moved).toMatchObject({ due_date: '2026-03-05', done: 0 });
    expect(moved!.updated_at >= before).toBe(true);
    expect(await fx.task(done)).toMatchObject({ due_date: '2026-03-02', done: 1, updated_at: STALE_UPDATED_AT });
    expect(await fx.task(future)).toMatchObject({ due_date: '2026-03-06', updated_at: STALE_UPDATED_AT });
    expect(await fx.task(current)).toMatchObject({ due_date: '2026-03-05', updated_at: STALE_UPDATED_AT });
    expect((await fx.store.listOpenTasksForToday()).map((t) => t.content).sort()).toEqual(['current', 'daily', 'stale']);
    expect((await fx.store.listDoneTasks()).map((t) => t.id)).toEqual([done]);
    expect(await fx.task(daily)).toMatchObject({ due_date: '2026-03-05' });
    expect(await lastOpenDate()).toBe('2026-03-05');
  });

  it('reopens and dates today the daily tasks of earlier days and today, whether done or not, without counting them', async () => {
    const doneYesterday = await fx.insertTask({
      due_date: '2026-03-04',
      recur: 'daily',
      done: 1,
      completed_at: '2026-03-04T18:00:00.000Z',
    });
    const openLastWeek = await fx.insertTask({ due_date: '2026-02-26', recur: 'daily' });
    const doneToday = await fx.insertTask({ due_date: '2026-03-05', recur: 'daily', done: 1, completed_at: '2026-03-05T07:00:00.000Z' });
    const tomorrow = await fx.insertTask({ due_date: '2026-03-06', recur: 'daily', done: 1, completed_at: '2026-03-01T07:00:00.000Z' });
    fx.now = local(2026, 3, 5);

    await expect(fx.store.rollOverTasks()).resolves.toBe(0);

    for (const id of [doneYesterday, openLastWeek, doneToday]) {
      const row = await fx.task(id);
      expect(row).toMatchObject({ due_date: '2026-03-05', done: 0, completed_at: null });
      expect(row!.updated_at).not.toBe(STALE_UPDATED_AT);
    }
    expect(await fx.task(tomorrow)).toMatchObject({ due_date: '2026-03-06', done: 1, updated_at: STALE_UPDATED_AT });
    expect(await fx.store.listDoneTasks()).toHaveLength(1);
  });

  // 2026-03-06 is a Friday.
  it.each([
    ['Saturday', local(2026, 3, 7), false],
    ['Sunday', local(2026, 3, 8), false],
    ['Monday', local(2026, 3, 9), true],
  ])('on a %s weekday tasks are renewed: %s', async (_day, now, renewed) => {
    const weekday = await fx.insertTask({
      due_date: '2026-03-06',
      recur: 'weekday',
      done: 1,
      completed_at: '2026-03-06T16:00:00.000Z',
    });
    const daily = await fx.insertTask({ due_date: '2026-03-06', recur: 'daily', done: 1, completed_at: '2026-03-06T16:00:00.000Z' });
    fx.now = now;
    const today = fx.store.todayString();

    await expect(fx.store.rollOverTasks()).resolves.toBe(0);

    expect(await fx.task(weekday)).toMatchObject(
      renewed
        ? { due_date: today, done: 0, completed_at: null }
        : { due_date: '2026-03-06', done: 1, completed_at: '2026-03-06T16:00:00.000Z', updated_at: STALE_UPDATED_AT },
    );
    expect(await fx.task(daily)).toMatchObject({ due_date: today, done: 0, completed_at: null });
    expect(fx.calls.some((c) => c.query === RENEW_WEEKDAY)).toBe(renewed);
    expect(await lastOpenDate()).toBe(today);
  });

  // Each case makes one step fail in the database itself; on Monday every step would run.
  it.each([
    ['carrying over', CARRY_OVER, 'NEW.recur IS NULL', []],
    ['renewing daily tasks', RENEW_DAILY, "NEW.recur = 'daily'", ['stale']],
    ['renewing weekday tasks', RENEW_WEEKDAY, "NEW.recur = 'weekday'", ['stale', 'daily']],
  ])('a failure while %s stops there and keeps "last_open_date"', async (_step, failing, when, applied) => {
    await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', '2026-03-06')");
    const ids = {
      stale: await fx.insertTask({ content: 'stale', due_date: '2026-03-06' }),
      daily: await fx.insertTask({ content: 'daily', due_date: '2026-03-06', recur: 'daily', done: 1, completed_at: '2026-03-06T16:00:00.000Z' }),
      weekday: await fx.insertTask({ content: 'weekday', due_date: '2026-03-06', recur: 'weekday', done: 1, completed_at: '2026-03-06T16:00:00.000Z' }),
    };
    await fx.exec(`CREATE TRIGGER refuse BEFORE UPDATE ON tasks WHEN ${when} BEGIN SELECT RAISE(ABORT, 'refused here'); END`);
    fx.now = local(2026, 3, 9);

    await expect(fx.store.rollOverTasks()).rejects.toThrow(
      new Error('error returned from database: (code: 1811) refused here'),
    );

    const statements = fx.calls.map((c) => c.query);
    expect(statements.at(-1)).toBe(failing);
    expect(statements).not.toContain(WRITE_SETTING);
    for (const [name, id] of Object.entries(ids)) {
      expect((await fx.task(id))?.due_date, name).toBe(applied.includes(name) ? '2026-03-09' : '2026-03-06');
    }
    expect(await lastOpenDate()).toBe('2026-03-06');

    // The next run, once the database accepts the work, does every step again.
    await fx.exec('DROP TRIGGER refuse');
    await expect(fx.store.rollOverTasks()).resolves.toBe(applied.includes('stale') ? 0 : 1);
    for (const id of Object.values(ids)) expect((await fx.task(id))?.due_date).toBe('2026-03-09');
    expect(await lastOpenDate()).toBe('2026-03-09');
  });

  describe('after the clock or the time zone went back', () => {
    it("brings back to today the open one-off tasks of the last roll-over's day and before, without counting them", async () => {
      await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', '2026-12-13')");
      const ids = {
        shown: await fx.insertTask({ content: 'shown', due_date: '2026-12-13' }),
        between: await fx.insertTask({ content: 'between', due_date: '2026-12-13', urgent: 1 }),
        stale: await fx.insertTask({ content: 'stale', due_date: '2026-12-10' }),
        ahead: await fx.insertTask({ content: 'ahead', due_date: '2026-12-14' }),
        finished: await fx.insertTask({ content: 'finished', due_date: '2026-12-13', done: 1, completed_at: '2026-12-13T09:00:00.000Z' }),
        daily: await fx.insertTask({ content: 'daily', due_date: '2026-12-13', recur: 'daily', done: 1, completed_at: '2026-12-13T09:00:00.000Z' }),
      };
      fx.now = local(2026, 12, 12); // a Saturday

      await expect(fx.store.rollOverTasks()).resolves.toBe(1);

      expect(fx.calls.map(({ query, values }) => [query, values])).toEqual([
        [undefined, undefined],
        [READ_LAST_OPEN, ['last_open_date']],
        [PULL_BACK, ['2026-12-12', '2026-12-13']],
        [CARRY_OVER, ['2026-12-12']],
        [RENEW_DAILY, ['2026-12-12']],
        [WRITE_SETTING, ['last_open_date', '2026-12-12']],
      ]);
      expect((await fx.store.listOpenTasksForToday()).map((t) => t.content)).toEqual(['between', 'stale', 'shown']);
      expect((await fx.task(ids.shown))!.updated_at).not.toBe(STALE_UPDATED_AT);
      // Dated by someone further ahead than any board has shown: left for its day.
      expect(await fx.task(ids.ahead)).toMatchObject({ due_date: '2026-12-14', updated_at: STALE_UPDATED_AT });
      expect(await fx.task(ids.finished)).toMatchObject({ due_date: '2026-12-13', done: 1, updated_at: STALE_UPDATED_AT });
      expect(await fx.task(ids.daily)).toMatchObject({ due_date: '2026-12-13', done: 1, updated_at: STALE_UPDATED_AT });
      expect(await lastOpenDate()).toBe('2026-12-12');

      // When the day comes round the roll-over works as on any other day.
      fx.calls.length = 0;
      fx.now = local(2026, 12, 13);
      await expect(fx.store.rollOverTasks()).resolves.toBe(3);
      expect(fx.calls.map((c) => c.query)).not.toContain(PULL_BACK);
      expect((await fx.store.listOpenTasksForToday()).map((t) => t.content)).toEqual(['between', 'daily', 'stale', 'shown']);
      fx.now = local(2026, 12, 14);
      await fx.store.rollOverTasks();
      expect((await fx.store.listOpenTasksForToday()).map((t) => t.content)).toContain('ahead');
    });

    it('keeps the tasks of the day shown before the time zone moved west', async () => {
      const saved = process.env.TZ;
      try {
        // 01:00 UTC on 13 December: already the 13th in Tokyo, still the 12th in Los Angeles.
        fx.now = new Date(Date.UTC(2026, 11, 13, 1));
        process.env.TZ = 'Asia/Tokyo';
        await fx.store.rollOverTasks();
        await fx.store.addTask('written in Tokyo');
        process.env.TZ = 'America/Los_Angeles';

        await expect(fx.store.rollOverTasks()).resolves.toBe(0);

        expect((await fx.store.listOpenTasksForToday()).map((t) => [t.content, t.due_date])).toEqual([
          ['written in Tokyo', '2026-12-12'],
        ]);
        expect(await lastOpenDate()).toBe('2026-12-12');
      } finally {
        if (saved === undefined) delete process.env.TZ;
        else process.env.TZ = saved;
      }
    });

    // Only a stored day bounds the tasks brought back; "later" sorts after every day.
    it.each([['absent', null], ['empty', ''], ['not a day', 'later'], ['a day with more', '2026-12-13 08:00']])(
      'with "last_open_date" %s it brings back nothing',
      async (_case, stored) => {
        if (stored !== null) await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', $1)", [stored]);
        const ahead = await fx.insertTask({ content: 'ahead', due_date: '2026-12-13' });
        fx.now = local(2026, 12, 12);

        await expect(fx.store.rollOverTasks()).resolves.toBe(0);

        expect(fx.calls.map((c) => c.query)).not.toContain(PULL_BACK);
        expect(await fx.task(ahead)).toMatchObject({ due_date: '2026-12-13', updated_at: STALE_UPDATED_AT });
        expect(await lastOpenDate()).toBe('2026-12-12');
      },
    );
  });

  describe('stopped after any of its statements', () => {
    // A Monday after the clock went back a day, so that every statement runs.
    const TODAY = local(2026, 3, 9);
    const plant = async () => {
      await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', '2026-03-10')");
      await fx.insertTask({ content: 'stale', due_date: '2026-03-06' });
      await fx.insertTask({ content: 'shown', due_date: '2026-03-10' });
      await fx.insertTask({ content: 'ahead', due_date: '2026-03-12' });
      await fx.insertTask({ content: 'finished', due_date: '2026-03-06', done: 1, completed_at: '2026-03-06T16:00:00.000Z' });
      for (const recur of ['daily', 'weekday']) {
        await fx.insertTask({ content: recur, due_date: '2026-03-06', recur, done: 1, completed_at: '2026-03-06T16:00:00.000Z' });
      }
    };
    // Everything a roll-over decides, apart from ids and the time of its writes.
    const endState = async () => ({
      tasks: await fx.query('SELECT content, due_date, done, completed_at, urgent, recur FROM tasks ORDER BY content'),
      settings: await fx.query('SELECT key, value FROM settings ORDER BY key'),
    });

    /** A store whose page dies once `writes` statements have been answered: nothing more is sent. */
    const dyingStore = (writes: number) => {
      let answered = 0;
      return createStore({
        invoke: async (cmd, args) => {
          if (cmd === 'db.execute' && answered++ >= writes) throw new Error('the page was killed');
          return fx.harness.invoke(cmd, args);
        },
        now: () => TODAY,
      });
    };

    it.each([0, 1, 2, 3, 4])('after %i of them, the next run ends where one whole run does', async (writes) => {
      fx.now = TODAY;
      await plant();
      const clean = await fx.store.rollOverTasks();
      const expected = await endState();
      expect(clean).toBe(1);
      expect(expected.tasks.filter((t) => t.due_date === '2026-03-09').map((t) => t.content)).toEqual([
        'daily',
        'shown',
        'stale',
        'weekday',
      ]);
      await fx.exec('DELETE FROM tasks');
      await fx.exec('DELETE FROM settings');
      await plant();

      await expect(dyingStore(writes).rollOverTasks()).rejects.toThrow('the page was killed');
      const rerun = await createStore({ invoke: fx.harness.invoke, now: () => TODAY }).rollOverTasks();

      expect(await endState()).toEqual(expected);
      // The pull-back and the carry-over come first: a run stopped after them has carried the
      // stale task already, and its rerun has nothing left to count.
      expect(rerun).toBe(writes < 2 ? clean : 0);
    });
  });
});
