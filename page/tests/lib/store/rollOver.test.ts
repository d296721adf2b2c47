// @vitest-environment node
// The daily roll-over against the real database bridge and a fresh database file per test.
import { describe, expect, it } from 'vitest';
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
});
