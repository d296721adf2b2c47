import { describe, expect, it } from 'vitest';
import { createBoardModel } from '../../../src/features/board/boardModel';
import {
  confirmText,
  historySections,
  initialBoardState,
  visibleHistorySections,
  visibleOpenTasks,
} from '../../../src/features/board/boardState';
import { fakeStore, home, task, work } from './boardFixture';

function setUp() {
  const fake = fakeStore();
  const sent: string[] = [];
  let hostFails = false;
  const host = {
    invoke: (async (cmd: string, args: unknown) => {
      sent.push(`${cmd} ${JSON.stringify(args)}`);
      fake.log.push(`host ${cmd}`);
      if (hostFails) throw new Error(`${cmd} failed`);
      return null;
    }) as never,
  };
  const model = createBoardModel(fake.store, host);
  return {
    ...fake,
    model,
    sent,
    failHost() {
      hostFails = true;
    },
  };
}

// On the todo tab; the completed tasks are read only while the history is shown.
const reads = ['listGroups()', 'listOpenTasksForToday()', 'getSetting("pin_mode")'];
const historyReads = ['listGroups()', 'listOpenTasksForToday()', 'listDoneTasks()', 'getSetting("pin_mode")'];

describe('refresh', () => {
  it('reads in order, rolls over only when asked, and sends any stored mode but "none"', async () => {
    const cases: { stored?: string; rolled: number; withRollOver: boolean; sent: string[]; banner: number }[] = [
      { rolled: 0, withRollOver: true, sent: [], banner: 0 },
      { stored: 'none', rolled: 3, withRollOver: true, sent: [], banner: 3 },
      { stored: 'top', rolled: 2, withRollOver: false, sent: ['set_pin_mode {"mode":"top"}'], banner: 0 },
      { stored: 'desktop', rolled: 0, withRollOver: true, sent: ['set_pin_mode {"mode":"desktop"}'], banner: 0 },
      { stored: 'sideways', rolled: 0, withRollOver: true, sent: ['set_pin_mode {"mode":"sideways"}'], banner: 0 },
    ];
    for (const c of cases) {
      const t = setUp();
      t.data.rolled = c.rolled;
      if (c.stored !== undefined) t.data.settings.set('pin_mode', c.stored);
      await t.model.refresh(c.withRollOver);
      expect(t.log.filter((l) => !l.startsWith('host'))).toEqual(
        c.withRollOver ? ['rollOverTasks()', ...reads] : reads,
      );
      expect(t.sent).toEqual(c.sent);
      expect(t.model.state.pinMode).toBe(c.stored ?? 'none');
      expect(t.model.state.rolledCount).toBe(c.banner);
    }
  });

  it('keeps the banner number when a later roll-over carries nothing, replaces it when one does', async () => {
    const t = setUp();
    t.data.rolled = 4;
    await t.model.refresh();
    t.data.rolled = 0;
    await t.model.refresh();
    expect(t.model.state.rolledCount).toBe(4);
    t.data.rolled = 1;
    await t.model.refresh();
    expect(t.model.state.rolledCount).toBe(1);
  });

  it('changes nothing when the data did not change, and only the changed row when one did', async () => {
    const t = setUp();
    t.data.groups = [work];
    t.data.today = [task(1), task(2)];
    t.data.done = [task(3, { done: 1 })];
    await t.model.refresh();
    const first = t.model.state;
    let renders = 0;
    t.model.subscribe(() => renders++);
    await t.model.refresh();
    expect(t.model.state).toBe(first);
    expect(renders).toBe(0);

    t.data.today = [task(1), task(2, { urgent: 1 })];
    await t.model.refresh();
    expect(t.model.state.todayTasks[0]).toBe(first.todayTasks[0]);
    expect(t.model.state.todayTasks[1]).not.toBe(first.todayTasks[1]);
    expect(t.model.state.doneTasks).toBe(first.doneTasks);
    expect(t.model.state.groups).toBe(first.groups);
  });

  it('reads the completed tasks only while the history is shown, and shows it once they are read', async () => {
    const t = setUp();
    t.data.done = [task(3, { done: 1 })];
    await t.model.refresh(false);
    expect(t.model.state.doneTasks).toEqual([]);

    t.log.length = 0;
    const shown = t.model.toggleTab();
    // Not before its rows are there: an empty history would say there is none.
    expect(t.model.state.tab).toBe('todo');
    await shown;
    expect(t.log).toEqual(['listDoneTasks()']);
    expect(t.model.state).toMatchObject({ tab: 'history', doneTasks: t.data.done });

    t.log.length = 0;
    t.data.done = [task(4, { done: 1 }), task(3, { done: 1 })];
    await t.model.refresh(false);
    expect(t.log).toEqual(historyReads);
    expect(t.model.state.doneTasks.map((d) => d.id)).toEqual([4, 3]);

    t.log.length = 0;
    await t.model.toggleTab();
    await t.model.refresh(false);
    expect(t.log).toEqual(reads);
    expect(t.model.state.tab).toBe('todo');

    // Asked for at once (the search does), it shows what was read last, then reads afresh.
    t.data.done = [];
    const early = t.model.setTab('history');
    expect(t.model.state).toMatchObject({ tab: 'history', doneTasks: [task(4, { done: 1 }), task(3, { done: 1 })] });
    await early;
    expect(t.model.state.doneTasks).toEqual([]);
  });

  it('stays on the todo tab when taken back before the history was read', async () => {
    const t = setUp();
    const toHistory = t.model.toggleTab();
    const back = t.model.toggleTab();
    await Promise.all([toHistory, back]);
    expect(t.model.state.tab).toBe('todo');
  });

  it('stops at a failing read and rejects', async () => {
    const t = setUp();
    t.fail('listOpenTasksForToday');
    await expect(t.model.refresh()).rejects.toThrow('listOpenTasksForToday failed');
    expect(t.log).not.toContain('listDoneTasks()');
  });
});

describe('actions', () => {
  it('adds from the composer into the selected group, ignores blank text, keeps text on failure', async () => {
    const t = setUp();
    t.model.setComposerText('   ');
    await t.model.submitComposer();
    expect(t.log).toEqual([]);
    expect(t.model.state.composerText).toBe('   ');

    t.model.selectGroup(2);
    t.model.setComposerText('  买牛奶 ');
    await t.model.submitComposer();
    expect(t.log).toEqual(['addTask("买牛奶", 2)', ...reads]);
    expect(t.model.state.composerText).toBe('');

    t.log.length = 0;
    t.model.setComposerText('写周报');
    t.fail('addTask');
    await expect(t.model.submitComposer()).rejects.toThrow('addTask failed');
    expect(t.model.state.composerText).toBe('写周报');
    expect(t.log).toEqual(['addTask("写周报", 2)']);
  });

  it('does not add from the composer on the history tab', async () => {
    const t = setUp();
    await t.model.toggleTab();
    t.log.length = 0;
    t.model.setComposerText('x');
    await t.model.submitComposer();
    expect(t.log).toEqual([]);
  });

  it('saves a new group, and keeps the input open with its name when the name is taken', async () => {
    const t = setUp();
    t.model.startAddingGroup();
    t.model.setNewGroupName(' 学习 ');
    await t.model.saveNewGroup();
    expect(t.log).toEqual(['addGroup("学习")', ...reads]);
    expect(t.model.state).toMatchObject({ addingGroup: false, newGroupName: '' });

    t.model.startAddingGroup();
    t.model.setNewGroupName('学习');
    t.fail('addGroup');
    await expect(t.model.saveNewGroup()).rejects.toThrow();
    expect(t.model.state).toMatchObject({ addingGroup: true, newGroupName: '学习' });
  });

  it('flips done and urgent and deletes, each followed by a reload without the roll-over', async () => {
    const cases: [string, (m: ReturnType<typeof setUp>['model']) => Promise<void>, string][] = [
      ['check an open task', (m) => m.toggleDone(task(5)), 'setTaskDone(5, true)'],
      ['reopen a done task', (m) => m.toggleDone(task(5, { done: 1 })), 'setTaskDone(5, false)'],
      ['mark urgent', (m) => m.toggleUrgent(task(6)), 'setTaskUrgent(6, true)'],
      ['unmark urgent', (m) => m.toggleUrgent(task(6, { urgent: 1 })), 'setTaskUrgent(6, false)'],
      ['delete from today', (m) => m.removeTodoTask(task(7)), 'deleteTask(7)'],
    ];
    for (const [what, act, step] of cases) {
      const t = setUp();
      await act(t.model);
      expect(t.log, what).toEqual([step, ...reads]);
    }
  });

  it('deletes a group through the dialog: the selection falls back to all only for that group', async () => {
    for (const [selected, after] of [
      [1, null],
      [2, 2],
    ] as const) {
      const t = setUp();
      t.model.selectGroup(selected);
      t.model.askConfirm({ kind: 'group', group: work });
      await t.model.confirm();
      expect(t.log).toEqual(['deleteGroup(1)', ...reads]);
      expect(t.model.state.selectedGroupId).toBe(after);
      expect(t.model.state.pendingConfirm).toBeNull();
    }
  });

  it('clears a history section or deletes one record; a failure leaves the dialog open', async () => {
    const t = setUp();
    await t.model.toggleTab();
    t.log.length = 0;
    t.model.askConfirm({ kind: 'history-clear', groupId: null, name: '未分组' });
    await t.model.confirm();
    t.model.askConfirm({ kind: 'history-task', task: task(9, { done: 1 }) });
    await t.model.confirm();
    expect(t.log).toEqual(['clearDoneTasks(null)', ...historyReads, 'deleteTask(9)', ...historyReads]);

    const pending = { kind: 'history-clear', groupId: 1, name: '工作' } as const;
    t.model.askConfirm(pending);
    t.fail('clearDoneTasks');
    await expect(t.model.confirm()).rejects.toThrow();
    expect(t.model.state.pendingConfirm).toBe(pending);
  });

  it('cycles the pin mode, storing then sending it; a failing send leaves it shown and stored', async () => {
    for (const [from, to] of [
      ['none', 'top'],
      ['top', 'desktop'],
      ['desktop', 'none'],
      ['sideways', 'none'],
    ]) {
      const t = setUp();
      t.data.settings.set('pin_mode', from);
      await t.model.refresh(false);
      t.log.length = 0;
      t.sent.length = 0;
      await t.model.cyclePinMode();
      expect(t.log).toEqual([`setSetting("pin_mode", "${to}")`, 'host set_pin_mode']);
      expect(t.sent).toEqual([`set_pin_mode {"mode":"${to}"}`]);
      expect(t.model.state.pinMode).toBe(to);
    }
    const t = setUp();
    t.failHost();
    await expect(t.model.cyclePinMode()).rejects.toThrow();
    expect(t.model.state.pinMode).toBe('top');
    expect(t.data.settings.get('pin_mode')).toBe('top');
  });

  it('switches click-through and shows the new state even when the host refuses', async () => {
    const t = setUp();
    await t.model.toggleClickThrough();
    expect(t.sent).toEqual(['set_click_through {"enable":true}']);
    t.model.clickThroughChanged(false);
    expect(t.model.state.clickThrough).toBe(false);
    t.failHost();
    await expect(t.model.toggleClickThrough()).rejects.toThrow();
    expect(t.model.state.clickThrough).toBe(true);
  });
});

describe('derived values', () => {
  const state = {
    ...initialBoardState,
    groups: [work, home],
    todayTasks: [task(1, { group_id: 1 }), task(2), task(3, { group_id: 2 })],
    doneTasks: [task(10, { done: 1 }), task(11, { done: 1, group_id: 1 }), task(12, { done: 1 })],
  };

  it('filters open tasks by the selected group', () => {
    expect(visibleOpenTasks(state).map((t) => t.id)).toEqual([1, 2, 3]);
    expect(visibleOpenTasks({ ...state, selectedGroupId: 2 }).map((t) => t.id)).toEqual([3]);
  });

  it('makes history sections in group order, then "未分组", skipping groups without records', () => {
    expect(historySections(state).map((s) => [s.name, s.color, s.tasks.map((t) => t.id)])).toEqual([
      ['工作', '#4c6ef5', [11]],
      ['未分组', null, [10, 12]],
    ]);
    expect(visibleHistorySections({ ...state, selectedGroupId: 1 }).map((s) => s.name)).toEqual(['工作']);
    // A selected group without completed tasks shows nothing, and the other sections stay hidden.
    expect(visibleHistorySections({ ...state, selectedGroupId: 2 })).toEqual([]);
  });

  it('words each confirmation, counting the records afresh', () => {
    expect(confirmText(state, { kind: 'group', group: work })).toBe(
      '删除分组「工作」？分组下的任务会保留为“未分组”。',
    );
    expect(confirmText(state, { kind: 'history-task', task: task(11, { content: '周报' }) })).toBe(
      '删除这条已完成记录「周报」？删除后无法恢复。',
    );
    expect(confirmText(state, { kind: 'history-clear', groupId: null, name: '未分组' })).toBe(
      '清空「未分组」的全部已完成记录？共 2 条。',
    );
  });
});
