import { act, cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountBoard, openBoard, settle, task, work } from './boardFixture';
import { countRenders } from '../../support/countRenders';

afterEach(cleanup);

// On the todo tab, where the board opens: the completed tasks are read only to be shown.
const refreshReads = ['listGroups()', 'listOpenTasksForToday()', 'getSetting("pin_mode")'];
const withRollOver = ['rollOverTasks()', ...refreshReads];

describe('board lifecycle', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('refreshes with the roll-over on opening and stores "全部" as the last group', async () => {
    const b = mountBoard((d) => d.settings.set('pin_mode', 'top'));
    // Until the first refresh ends the pin button shows "none".
    expect(b.$$('.titlebar .icon-btn')[2].textContent).toBe('📌');
    await settle();
    expect(b.log).toEqual(['rollOverTasks()', 'setSetting("last_group_id", "")', ...refreshReads]);
    expect(b.commands()).toEqual(['set_pin_mode {"mode":"top"}']);
    expect(b.$$('.titlebar .icon-btn')[2].textContent).toBe('📍');
  });

  it('subscribes to both events before start-up goes on, and reacts to each', async () => {
    const b = await openBoard((d) => d.settings.set('pin_mode', 'desktop'));
    expect(b.tracked).toHaveLength(2);
    b.log.length = 0;
    b.data.today = [task(7)];

    await b.event('tasks-changed', 1765584000000);
    await settle();
    expect(b.log).toEqual(refreshReads);
    expect(b.$('.task-content')?.textContent).toBe('task 7');

    const ghost = () => b.$$('.titlebar .icon-btn')[1];
    await b.event('click-through-changed', true);
    expect(ghost().className).toBe('icon-btn on');
    b.log.length = 0;
    await b.event('click-through-changed', false);
    await settle();
    expect(ghost().className).toBe('icon-btn');
    // Only the button follows the host: no reload, no command.
    expect(b.log).toEqual([]);
    expect(b.commands()).toEqual(['set_pin_mode {"mode":"desktop"}', 'set_pin_mode {"mode":"desktop"}']);
  });

  it('refreshes with the roll-over every minute', async () => {
    const b = await openBoard();
    b.log.length = 0;
    await act(() => void vi.advanceTimersByTime(59999));
    await settle();
    expect(b.log).toEqual([]);
    await act(() => void vi.advanceTimersByTime(1));
    await settle();
    expect(b.log).toEqual(withRollOver);
    b.data.rolled = 2;
    await act(() => void vi.advanceTimersByTime(60000));
    await settle();
    expect(b.log).toEqual([...withRollOver, ...withRollOver]);
    expect(b.$('.banner > span')?.textContent).toBe('🌅 已顺延 2 项之前的待办');
  });

  it('stops the timer and both subscriptions when taken down', async () => {
    const b = await openBoard();
    b.log.length = 0;
    b.view.unmount();
    await b.event('tasks-changed', null);
    await b.event('click-through-changed', false);
    await act(() => void vi.advanceTimersByTime(180000));
    await settle();
    expect(b.log).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('reloads', () => {
  const fill = (d: Parameters<NonNullable<Parameters<typeof mountBoard>[0]>>[0]) => {
    d.groups = [work];
    d.today = [task(1), task(2, { group_id: 1 }), task(3)];
    d.done = [task(4, { done: 1, group_id: 1 }), task(5, { done: 1 })];
  };

  it.each(['todo', 'history'])('on the %s tab redraw no unchanged row, and only a changed one', async (tab) => {
    const b = await openBoard(fill);
    if (tab === 'history') {
      fireEvent.click(b.$$('.titlebar .icon-btn')[0]);
      await settle();
    }
    const rows = countRenders(tab === 'history' ? 'HistoryRowView' : 'TaskRowView');
    const sections = countRenders('HistorySectionView');
    try {
      await b.event('tasks-changed', null);
      await settle();
      expect(rows.take()).toBe(0);

      if (tab === 'todo') b.data.today[1] = { ...b.data.today[1], urgent: 1 };
      else b.data.done[1] = { ...b.data.done[1], content: 'changed' };
      await b.event('tasks-changed', null);
      await settle();
      expect(rows.take()).toBe(1);
      // Only the section holding the changed row.
      expect(sections.take()).toBe(tab === 'history' ? 1 : 0);

      // Typing in the composer touches no row either.
      if (tab === 'todo') {
        fireEvent.input(b.$('.composer > input') as Element, { target: { value: 'x' } });
        await settle();
        expect(rows.take()).toBe(0);
      }
    } finally {
      sections.stop();
      rows.stop();
    }
  });

  it('keep the list element, its scroll position and an open dialog', async () => {
    const b = await openBoard(fill);
    const list = b.$('.list') as HTMLElement;
    list.scrollTop = 40;
    fireEvent.contextMenu(b.$$('.chip')[1]);
    await settle();
    b.data.today = [task(9)];
    await b.event('tasks-changed', null);
    await settle();
    expect(b.$('.list')).toBe(list);
    expect(list.scrollTop).toBe(40);
    expect(b.$('.task-content')?.textContent).toBe('task 9');
    expect(b.$('.modal-text')?.textContent).toBe('删除分组「工作」？分组下的任务会保留为“未分组”。');
  });
});

describe('failures', () => {
  it.each([
    { name: 'a failing save', fails: 'addTask', text: 'keep', act: 'compose' },
    { name: 'a failing delete from the dialog', fails: 'deleteGroup', text: '', act: 'confirm' },
  ])('$name is left unhandled for the overlay, and nothing is lost', async (c) => {
    const seen: unknown[] = [];
    const listener = (reason: unknown) => seen.push(reason);
    process.on('unhandledRejection', listener);
    try {
      const b = await openBoard((d) => (d.groups = [work]));
      b.fail(c.fails);
      if (c.act === 'compose') {
        fireEvent.input(b.$('.composer > input') as Element, { target: { value: c.text } });
        fireEvent.keyDown(b.$('.composer > input') as Element, { key: 'Enter' });
      } else {
        fireEvent.contextMenu(b.$$('.chip')[1]);
        await settle();
        fireEvent.click(b.$('.modal-actions > .danger') as Element);
      }
      await settle();
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(seen.map((e) => (e as Error).message)).toEqual([`${c.fails} failed`]);
      if (c.act === 'compose') expect(b.$<HTMLInputElement>('.composer > input')?.value).toBe('keep');
      else expect(b.$('.modal-mask')).not.toBeNull();
    } finally {
      process.off('unhandledRejection', listener);
    }
  });
});
