import { cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { type Board, home, openBoard, settle, task, work } from './boardFixture';

afterEach(cleanup);

const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};
const type = async (input: Element | null, value: string, key?: string) => {
  fireEvent.input(input as Element, { target: { value } });
  if (key) fireEvent.keyDown(input as Element, { key });
  await settle();
};
const history = (b: Board) => click(b.$$('.titlebar .icon-btn')[0]);

function filled(d: Parameters<NonNullable<Parameters<typeof openBoard>[0]>>[0]) {
  d.groups = [work, home];
  d.today = [task(1, { group_id: 1 }), task(2, { urgent: 1 })];
  d.done = [task(3, { done: 1, group_id: 1 }), task(4, { done: 1 }), task(5, { done: 1 })];
}

describe('gestures reach their actions', () => {
  it.each([
    { name: 'check a today row', act: (b: Board) => click(b.$$('.checkbox')[1]), writes: ['setTaskDone(2, true)'] },
    { name: 'mark urgent', act: (b: Board) => click(b.$$('.task-actions > .icon-btn')[0]), writes: ['setTaskUrgent(1, true)'] },
    { name: 'end urgent', act: (b: Board) => click(b.$$('.task-actions > .icon-btn')[2]), writes: ['setTaskUrgent(2, false)'] },
    { name: 'delete a today row, no dialog', act: (b: Board) => click(b.$$('.danger')[0]), writes: ['deleteTask(1)'] },
    {
      name: 'reopen a history row',
      act: async (b: Board) => {
        await history(b);
        await click(b.$$('.checkbox')[0]);
      },
      writes: ['setTaskDone(3, false)'],
    },
    {
      name: 'compose under "全部"',
      act: (b: Board) => type(b.$('.composer > input'), '  买牛奶 ', 'Enter'),
      writes: ['addTask("买牛奶", null)'],
    },
    {
      name: 'compose in a selected group',
      act: async (b: Board) => {
        await click(b.$$('.chip')[2]);
        await type(b.$('.composer > input'), '扫地', 'Enter');
      },
      writes: ['setSetting("last_group_id", "2")', 'addTask("扫地", 2)'],
    },
    { name: 'compose only spaces', act: (b: Board) => type(b.$('.composer > input'), '   ', 'Enter'), writes: [] },
    { name: 'another key in the composer', act: (b: Board) => type(b.$('.composer > input'), 'x', 'a'), writes: [] },
    {
      name: 'Enter that picks an input method candidate',
      act: async (b: Board) => {
        await type(b.$('.composer > input'), 'mai');
        fireEvent.keyDown(b.$('.composer > input') as Element, { key: 'Enter', isComposing: true });
        await click(b.$('.chip-add'));
        await type(b.$('.chip-input'), 'xue');
        fireEvent.keyDown(b.$('.chip-input') as Element, { key: 'Enter', isComposing: true });
        await settle();
      },
      writes: [],
    },
    {
      name: 'save a new group',
      act: async (b: Board) => {
        await click(b.$('.chip-add'));
        await type(b.$('.chip-input'), ' 学习 ', 'Enter');
      },
      writes: ['addGroup("学习")'],
    },
    {
      name: 'a blank group name',
      act: async (b: Board) => {
        await click(b.$('.chip-add'));
        await type(b.$('.chip-input'), '  ', 'Enter');
      },
      writes: [],
    },
    { name: 'cycle the pin', act: (b: Board) => click(b.$$('.titlebar .icon-btn')[2]), writes: ['setSetting("pin_mode", "top")'] },
  ])('$name', async (c) => {
    const b = await openBoard(filled);
    const before = b.writes().length;
    await c.act(b);
    expect(b.writes().slice(before)).toEqual(c.writes);
  });

  it('reloads the lists without the roll-over after a change', async () => {
    const b = await openBoard(filled);
    const before = b.log.length;
    await click(b.$$('.checkbox')[0]);
    expect(b.log.slice(before)).toEqual([
      'setTaskDone(1, true)',
      'listGroups()',
      'listOpenTasksForToday()',
      'getSetting("pin_mode")',
    ]);
  });

  it('empties the composer after a save, keeps spaces that were not saved', async () => {
    const b = await openBoard();
    const input = () => b.$<HTMLInputElement>('.composer > input');
    await type(input(), '   ', 'Enter');
    expect(input()?.value).toBe('   ');
    await type(input(), 'a', 'Enter');
    expect(input()?.value).toBe('');
  });

  it('sends click-through and pin changes to the host', async () => {
    const b = await openBoard();
    const [, ghost, pin] = b.$$('.titlebar .icon-btn');
    await click(ghost);
    await click(pin);
    await click(pin);
    await click(pin);
    expect(b.commands()).toEqual([
      'set_click_through {"enable":true}',
      'set_pin_mode {"mode":"top"}',
      'set_pin_mode {"mode":"desktop"}',
      'set_pin_mode {"mode":"none"}',
    ]);
    expect(ghost.className).toBe('icon-btn on');
  });

  it('switches tabs back and forth with the history button', async () => {
    const b = await openBoard(filled);
    await history(b);
    expect(b.$$('.hist-section')).toHaveLength(2);
    await history(b);
    expect(b.$$('.hist-section')).toHaveLength(0);
    expect(b.$$('.task-item')).toHaveLength(2);
  });
});

describe('new-group input', () => {
  it('takes the focus each time adding starts; Escape cancels and empties it', async () => {
    const b = await openBoard();
    for (let round = 0; round < 2; round++) {
      await click(b.$('.chip-add'));
      const input = b.$<HTMLInputElement>('.chip-input');
      expect(input?.placeholder).toBe('回车保存，Esc 取消');
      expect(document.activeElement).toBe(input);
      expect(b.$('.chip-add')).toBeNull();
      await type(input, 'half', 'Escape');
      expect(b.$('.chip-input')).toBeNull();
      expect(b.$('.chip-add')).not.toBeNull();
    }
    await click(b.$('.chip-add'));
    expect(b.$<HTMLInputElement>('.chip-input')?.value).toBe('');
    expect(b.writes().filter((w) => w.startsWith('addGroup'))).toEqual([]);
  });

  it('stays open with the name when leaving it by other means', async () => {
    const b = await openBoard();
    await click(b.$('.chip-add'));
    await type(b.$('.chip-input'), '学习');
    fireEvent.blur(b.$('.chip-input') as Element);
    await click(b.$('.count-badge'));
    expect(b.$<HTMLInputElement>('.chip-input')?.value).toBe('学习');
  });
});

describe('confirmation dialog', () => {
  const right = async (el: Element | null) => {
    const notCancelled = fireEvent.contextMenu(el as Element);
    await settle();
    return notCancelled;
  };

  it.each([
    {
      name: 'delete a group',
      ask: (b: Board) => right(b.$$('.chip')[1]),
      text: '删除分组「工作」？分组下的任务会保留为“未分组”。',
      label: '删除',
      writes: ['deleteGroup(1)'],
    },
    {
      name: 'delete a history row',
      ask: async (b: Board) => {
        await history(b);
        await click(b.$$('.hist-section')[1].querySelectorAll('.danger')[1]);
      },
      text: '删除这条已完成记录「task 5」？删除后无法恢复。',
      label: '删除',
      writes: ['deleteTask(5)'],
    },
    {
      name: 'clear the ungrouped history',
      ask: async (b: Board) => {
        await history(b);
        await click(b.$$('.hist-clear')[1]);
      },
      text: '清空「未分组」的全部已完成记录？共 2 条。',
      label: '清空',
      writes: ['clearDoneTasks(null)'],
    },
    {
      name: "clear a group's history",
      ask: async (b: Board) => {
        await history(b);
        await click(b.$$('.hist-clear')[0]);
      },
      text: '清空「工作」的全部已完成记录？共 1 条。',
      label: '清空',
      writes: ['clearDoneTasks(1)'],
    },
  ])('$name: asks, and confirming runs it and closes', async (c) => {
    const b = await openBoard(filled);
    await c.ask(b);
    expect(b.$('.modal-mask > .modal > .modal-text')?.textContent).toBe(c.text);
    const actions = b.$$('.modal-actions > button');
    expect(actions.map((a) => [a.className, a.textContent])).toEqual([
      ['btn', '取消'],
      ['btn danger', c.label],
    ]);
    const before = b.writes().length;
    await click(actions[1]);
    expect(b.writes().slice(before)).toEqual(c.writes);
    expect(b.$('.modal-mask')).toBeNull();
  });

  it('right click on a group chip suppresses the context menu; on "全部" or the add chip it does nothing', async () => {
    const b = await openBoard(filled);
    expect(await right(b.$$('.chip')[0])).toBe(true);
    expect(await right(b.$('.chip-add'))).toBe(true);
    expect(b.$('.modal-mask')).toBeNull();
    expect(await right(b.$$('.chip')[2])).toBe(false);
    expect(b.$('.modal-text')?.textContent).toBe('删除分组「家」？分组下的任务会保留为“未分组”。');
  });

  it.each([
    { name: 'cancel', target: '.modal-actions > .btn:not(.danger)', open: false },
    { name: 'the mask', target: '.modal-mask', open: false },
    { name: 'the dialog itself', target: '.modal', open: true },
    { name: 'its text', target: '.modal-text', open: true },
  ])('a click on $name', async (c) => {
    const b = await openBoard(filled);
    await right(b.$$('.chip')[1]);
    await click(b.$(c.target));
    expect(b.$('.modal-mask') !== null).toBe(c.open);
    expect(b.writes().filter((w) => w.startsWith('delete'))).toEqual([]);
  });

  it('deleting the selected group selects "全部" and stores that; deleting another keeps the selection', async () => {
    const b = await openBoard(filled);
    await click(b.$$('.chip')[1]);
    await right(b.$$('.chip')[2]);
    await click(b.$('.modal-actions > .danger'));
    expect(b.$('.chip.on')?.textContent).toBe('工作');
    await right(b.$$('.chip')[1]);
    await click(b.$('.modal-actions > .danger'));
    expect(b.$('.chip.on')?.textContent).toBe('全部');
    expect(b.writes().filter((w) => w.includes('last_group_id'))).toEqual([
      'setSetting("last_group_id", "")',
      'setSetting("last_group_id", "1")',
      'setSetting("last_group_id", "")',
    ]);
  });
});
