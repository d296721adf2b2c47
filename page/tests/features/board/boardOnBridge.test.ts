// @vitest-environment node
// The board's actions on the real bridge and a real SQLite file, where what the database answers
// decides what the board shows: ids bound as floating point matching integer columns, NULL
// matched by IS, foreign rows ungrouped, and the database's own refusals.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { createBoardModel } from '../../../src/features/board/boardModel';
import {
  type BoardState,
  confirmText,
  historySections,
  visibleOpenTasks,
} from '../../../src/features/board/boardState';
import type { DatabaseInvoke } from '../../../src/lib/host/commands';
import { createStore, DATABASE, type TaskStore } from '../../../src/lib/store/taskStore';
import type { Task } from '../../../src/lib/store/types';
import { requireHarness } from '../../support/bridgeHarness';
import { local, STALE_UPDATED_AT, useStoreFixture } from '../../support/storeFixture';

requireHarness();

const fx = useStoreFixture();

function board() {
  const sent: string[] = [];
  const model = createBoardModel(fx.store, {
    invoke: (async (cmd: string, args: unknown) => {
      sent.push(`${cmd} ${JSON.stringify(args)}`);
      return null;
    }) as never,
  });
  return { model, sent };
}

const contents = (tasks: readonly Task[]) => tasks.map((t) => t.content);
const sections = (model: ReturnType<typeof board>['model']) =>
  historySections(model.state).map((s) => [s.name, contents(s.tasks)]);

/** Two groups with open and completed tasks of today and earlier days, and ungrouped ones. */
async function plant() {
  await fx.store.addGroup('工作');
  await fx.store.addGroup('家');
  const [work, home] = await fx.store.listGroups();
  const done = (day: string, content: string, group_id: number | null) =>
    fx.insertTask({ content, due_date: day, group_id, done: 1, completed_at: `${day}T08:00:00.000Z` });
  await fx.insertTask({ content: 'open work', due_date: '2026-03-05', group_id: work.id });
  await fx.insertTask({ content: 'open home', due_date: '2026-03-05', group_id: home.id });
  await fx.insertTask({ content: 'open loose', due_date: '2026-03-05', group_id: null });
  await done('2026-03-04', 'done work 1', work.id);
  await done('2026-03-03', 'done work 2', work.id);
  await done('2026-03-04', 'done home', home.id);
  await done('2026-03-02', 'done loose', null);
  return { work, home };
}

describe('the board on the real database', () => {
  it('clears the completed tasks of one group, or of no group, and nothing else', async () => {
    const { work } = await plant();
    const { model } = board();
    await model.refresh();
    await model.toggleTab();

    for (const [groupId, name, left] of [
      [work.id, '工作', [['家', ['done home']], ['未分组', ['done loose']]]],
      [null, '未分组', [['家', ['done home']]]],
    ] as const) {
      model.askConfirm({ kind: 'history-clear', groupId, name });
      const before = await fx.query('SELECT id FROM tasks WHERE done = 1 AND group_id IS $1', [groupId]);
      expect(confirmText(model.state, model.state.pendingConfirm!)).toContain(`共 ${before.length} 条`);
      await model.confirm();
      expect(sections(model)).toEqual(left);
      expect(model.state.pendingConfirm).toBeNull();
    }
    const rows = await fx.query<Task>('SELECT content FROM tasks ORDER BY id');
    expect(contents(rows)).toEqual(['open work', 'open home', 'open loose', 'done home']);
  });

  it('deleting a group keeps its tasks, shown without a group, and drops the selection', async () => {
    const { work } = await plant();
    const { model } = board();
    await model.refresh();
    await model.toggleTab();
    model.selectGroup(work.id);
    expect(contents(visibleOpenTasks(model.state))).toEqual(['open work']);

    model.askConfirm({ kind: 'group', group: work });
    await model.confirm();

    expect(model.state.groups.map((g) => g.name)).toEqual(['家']);
    expect(model.state.selectedGroupId).toBeNull();
    expect(contents(visibleOpenTasks(model.state))).toContain('open work');
    expect(model.state.todayTasks.find((t) => t.content === 'open work')!.group_id).toBeNull();
    expect(sections(model)).toEqual([
      ['家', ['done home']],
      ['未分组', ['done work 1', 'done work 2', 'done loose']],
    ]);
  });

  it('a group name already in use stops the action with the database text and keeps the input', async () => {
    await plant();
    const { model } = board();
    await model.refresh();
    model.startAddingGroup();
    model.setNewGroupName(' 工作 ');

    await expect(model.saveNewGroup()).rejects.toThrow('UNIQUE constraint failed: task_groups.name');
    expect(model.state.addingGroup).toBe(true);
    expect(model.state.newGroupName).toBe(' 工作 ');
    expect(model.state.groups.map((g) => g.name)).toEqual(['工作', '家']);
  });

  it('a task added in a selected group, completed and marked urgent reads back as the board shows it', async () => {
    const { home } = await plant();
    const { model } = board();
    await model.refresh();
    model.selectGroup(home.id);
    model.setComposerText('  new home task ');
    await model.submitComposer();

    const added = model.state.todayTasks.find((t) => t.content === 'new home task')!;
    expect(added).toMatchObject({ group_id: home.id, due_date: '2026-03-05', done: 0 });
    await model.toggleUrgent(added);
    expect(contents(visibleOpenTasks(model.state))).toEqual(['new home task', 'open home']);
    await model.toggleDone(model.state.todayTasks.find((t) => t.id === added.id)!);

    expect(contents(visibleOpenTasks(model.state))).toEqual(['open home']);
    await model.toggleTab();
    expect(sections(model)[1]).toEqual(['家', ['new home task', 'done home']]);
    expect(await fx.task(added.id)).toMatchObject({ done: 1, urgent: 1, group_id: home.id });
  });

  it("rolls earlier days' open tasks over once and shows them today with the banner's count", async () => {
    await fx.insertTask({ content: 'from monday', due_date: '2026-03-02' });
    await fx.insertTask({ content: 'from tuesday', due_date: '2026-03-03' });
    const { model } = board();

    await model.refresh();
    expect(model.state.rolledCount).toBe(2);
    expect(contents(model.state.todayTasks).sort()).toEqual(['from monday', 'from tuesday']);

    model.closeBanner();
    await model.refresh();
    expect(model.state.rolledCount).toBe(0);
  });

  it('opened on a day before the last one it showed, it still lists the open tasks it showed then, without a banner', async () => {
    await fx.exec("INSERT INTO settings (key, value) VALUES ('last_open_date', '2026-12-13')");
    await fx.insertTask({ content: 'written tomorrow', due_date: '2026-12-13' });
    await fx.insertTask({ content: 'planned ahead', due_date: '2026-12-20' });
    fx.now = new Date(2026, 11, 12, 9);
    const { model } = board();

    await model.refresh();

    expect(contents(model.state.todayTasks)).toEqual(['written tomorrow']);
    expect(model.state.rolledCount).toBe(0);
  });

  it('an edit is stored trimmed with a new updated_at; a text past the limit keeps the editor and the old text', async () => {
    const id = await fx.insertTask({ content: 'old text', due_date: '2026-03-05' });
    const { model } = board();
    await model.refresh();
    const row = () => model.state.todayTasks.find((t) => t.id === id)!;

    model.startEditing(row());
    await expect(model.saveEdit(row(), '粘'.repeat(5001))).rejects.toThrow('内容太长，没有保存');
    expect(model.state.editingId).toBe(id);
    expect(await fx.task(id)).toMatchObject({ content: 'old text', updated_at: STALE_UPDATED_AT });

    await model.saveEdit(row(), '  new text ');
    expect(model.state.editingId).toBeNull();
    expect(row().content).toBe('new text');
    expect((await fx.task(id))!.updated_at).not.toBe(STALE_UPDATED_AT);
  });

  // 2026-03-05 is a Thursday. Each task is made recurring from its menu and completed on the board.
  it.each([
    ['daily', [['Fri 6', true]]],
    ['weekday', [['Fri 6', true]]],
    ['weekday', [['Fri 6', true], ['Sat 7', false], ['Sun 8', false], ['Mon 9', true]]],
    ['daily', [['Fri 6', true], ['Sat 7', true], ['Sun 8', true]]],
  ] as const)('a %s task completed each day it shows is open again on: %j', async (recur, days) => {
    const id = await fx.insertTask({ content: recur, due_date: '2026-03-05' });
    const { model } = board();
    await model.refresh();
    await model.setRecur(model.state.todayTasks[0], recur);
    expect(model.state.todayTasks[0]).toMatchObject({ id, recur });
    let completedOn = '2026-03-05';
    await model.toggleDone(model.state.todayTasks[0]);

    for (const [day, opens] of days) {
      fx.now = local(2026, 3, Number(day.split(' ')[1]));
      await model.refresh();
      const open = model.state.todayTasks.map((t) => t.id);
      await model.toggleTab();
      const inHistory = model.state.doneTasks.map((t) => t.id);
      await model.toggleTab();
      expect([day, open, inHistory]).toEqual([day, opens ? [id] : [], opens ? [] : [id]]);
      expect((await fx.task(id))!.due_date, day).toBe(opens ? fx.store.todayString() : completedOn);
      if (opens) {
        await model.toggleDone(model.state.todayTasks[0]);
        completedOn = fx.store.todayString();
      }
    }
  });

  it('a deleted task comes back with every column it had, and the board lists it again', async () => {
    await fx.store.addGroup('工作');
    const id = await fx.insertTask({ content: '周报', due_date: '2026-03-05', group_id: 1, urgent: 1, progress: 30, recur: 'weekday' });
    await fx.insertTask({ content: 'later', due_date: '2026-03-05' });
    const { model } = board();
    await model.refresh();
    const before = await fx.task(id);

    await model.removeTodoTask(model.state.todayTasks.find((t) => t.id === id)!);
    expect(await fx.task(id)).toBeUndefined();
    expect(model.state.deleted?.id).toBe(id);

    // The bar's button and Ctrl+Z at once bring it back once.
    await Promise.all([model.undoDelete(), model.undoDelete()]);
    expect(await fx.task(id)).toEqual(before);
    expect(model.state.deleted).toBeNull();
    expect(contents(model.state.todayTasks)).toEqual(['周报', 'later']);
    expect(await fx.query('SELECT id FROM tasks')).toHaveLength(2);
  });
});

describe('a refresh that reads only what changed', () => {
  /** A board on its own store, counting the rows that cross from the bridge; on `tab`. */
  async function countedBoard(tab: 'todo' | 'history') {
    const crossed = { rows: 0 };
    const store = createStore({
      invoke: (async (cmd: string, args: never) => {
        const answer = await fx.harness.invoke(cmd as 'db.select', args);
        if (cmd === 'db.select') crossed.rows += Array.isArray(answer) ? answer.length : 'rows' in answer ? answer.rows.length : 0;
        return answer;
      }) as DatabaseInvoke,
      now: () => new Date(fx.now.getTime()),
    });
    const model = createBoardModel(store, { invoke: (async () => null) as never });
    await model.refresh();
    if (tab === 'history') await model.toggleTab();
    // The first refresh's roll-over wrote the day after reading it: read once more, it is held.
    await model.refresh();
    return { model, store, crossed };
  }

  /** What the board shows, as a board opened afresh on the same file shows it. */
  async function fullReload(tab: 'todo' | 'history') {
    const { model } = await countedBoard(tab);
    return shown(model.state);
  }
  const shown = (state: BoardState) => ({
    tab: state.tab,
    groups: state.groups,
    today: state.todayTasks,
    history: state.tab === 'history' ? state.doneTasks : [],
    pinMode: state.pinMode,
  });
  const sqlite3 = (sql: string) => execFileSync('sqlite3', [fx.harness.dbFile, sql]);

  const cases: { name: string; change: (other: TaskStore) => Promise<unknown> | void; moves: boolean }[] = [
    { name: 'nothing', change: () => {}, moves: false },
    { name: 'a write through the bridge by the other window', change: (other) => other.addTask('from the entry'), moves: true },
    {
      name: 'a task completed by the other window',
      change: async (other) => other.setTaskDone((await other.listOpenTasksForToday())[0], true),
      moves: true,
    },
    { name: 'a write by another program', change: () => void sqlite3("UPDATE tasks SET content = 'renamed' WHERE content = 'open home'"), moves: true },
    { name: 'the pin mode stored by another program', change: () => void sqlite3("INSERT INTO settings VALUES ('pin_mode', 'top')"), moves: true },
    {
      name: 'the database closed, written by another program and loaded again',
      change: async () => {
        await fx.harness.request('close', { db: DATABASE });
        sqlite3("DELETE FROM tasks WHERE content = 'done home'");
        await fx.harness.request('load', { db: DATABASE });
      },
      moves: true,
    },
    {
      name: 'a new day',
      change: () => {
        fx.now = local(2026, 3, 6);
      },
      moves: true,
    },
  ];

  it.each(cases.flatMap((c) => (['todo', 'history'] as const).map((tab) => ({ ...c, tab }))))(
    'after $name, on the $tab tab, shows what a full reload shows',
    async ({ change, moves, tab }) => {
      await plant();
      const { model, crossed } = await countedBoard(tab);
      const before = model.state;
      await change(createStore({ invoke: fx.harness.invoke, now: () => new Date(fx.now.getTime()) }));
      crossed.rows = 0;

      await model.refresh();

      expect(shown(model.state)).toEqual(await fullReload(tab));
      if (!moves) {
        expect(crossed.rows).toBe(0);
        expect(model.state).toBe(before);
      } else {
        expect(crossed.rows).toBeGreaterThan(0);
      }
    },
  );
});
