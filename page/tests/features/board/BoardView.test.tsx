import { cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { type Board, home, openBoard, settle, task, work } from './boardFixture';

afterEach(cleanup);

const text = (el: Element | null) => el?.textContent ?? null;
const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};
const buttons = (b: Board) => b.$$<HTMLButtonElement>('.titlebar .icon-btn');

describe('title bar', () => {
  const cases = [
    {
      tab: 'todo', through: false, pin: 'none',
      title: '待办', count: '2', history: ['icon-btn', '查看已完成历史'],
      ghost: ['icon-btn', '鼠标穿透'], pinned: ['icon-btn', '普通窗口 → 点击切换为「始终置顶」', '📌'],
    },
    {
      tab: 'history', through: true, pin: 'top',
      title: '已完成', count: '3', history: ['icon-btn on', '返回待办列表'],
      ghost: ['icon-btn on', '鼠标穿透中（鼠标移到标题栏点击可取消）'],
      pinned: ['icon-btn on', '始终置顶 → 点击切换为「贴桌面」', '📍'],
    },
    {
      tab: 'todo', through: false, pin: 'desktop',
      title: '待办', count: '2', history: ['icon-btn', '查看已完成历史'],
      ghost: ['icon-btn', '鼠标穿透'], pinned: ['icon-btn on', '贴桌面 → 点击切换回「普通窗口」', '🖥️'],
    },
    {
      tab: 'todo', through: false, pin: 'sideways',
      title: '待办', count: '2', history: ['icon-btn', '查看已完成历史'],
      ghost: ['icon-btn', '鼠标穿透'], pinned: ['icon-btn on', null, ''],
    },
  ];
  it.each(cases)('tab $tab, click-through $through, pin $pin', async (c) => {
    const b = await openBoard((d) => {
      d.groups = [work];
      d.today = [task(1, { group_id: 1 }), task(2)];
      d.done = [task(3, { done: 1 }), task(4, { done: 1 }), task(5, { done: 1, group_id: 1 })];
      d.settings.set('pin_mode', c.pin);
    });
    // A selected group narrows the list, never the count.
    await click(b.$$('.chip')[1]);
    if (c.tab === 'history') await click(buttons(b)[0]);
    if (c.through) await b.event('click-through-changed', true);

    expect(text(b.$('.app-title'))).toBe(c.title);
    expect(text(b.$('.count-badge'))).toBe(c.count);
    const [history, ghost, pin] = buttons(b);
    expect([history.className, history.getAttribute('title')]).toEqual(c.history);
    expect(text(history)).toBe('🕘');
    expect([ghost.className, ghost.getAttribute('title')]).toEqual(c.ghost);
    expect(text(ghost)).toBe('👻');
    expect([pin.className, pin.getAttribute('title'), text(pin)]).toEqual(c.pinned);
  });

  it('moves the window from the bar, the title and the spacer only', async () => {
    const b = await openBoard();
    const dragging = b.$$('[data-drag-region="true"]').map((el) => el.className);
    expect(dragging).toEqual(['titlebar', 'app-title', 'flex-spacer']);
  });
});

describe('roll-over banner', () => {
  it('shows the carried-over count until its close button is pressed', async () => {
    const b = await openBoard((d) => (d.rolled = 3));
    expect(text(b.$('.banner'))).toBe('🌅 已顺延 3 项之前的待办×');
    expect(text(b.$('.banner > span'))).toBe('🌅 已顺延 3 项之前的待办');
    await click(b.$('.banner-close'));
    expect(b.$('.banner')).toBeNull();
  });

  it('is absent when nothing was carried over', async () => {
    const b = await openBoard();
    expect(b.$('.banner')).toBeNull();
  });
});

describe('group bar', () => {
  it('shows "全部", the groups in order with their colour, and the add chip; a click selects', async () => {
    const b = await openBoard((d) => (d.groups = [work, home]));
    const chips = () => b.$$('.group-bar .chip');
    expect(chips().map((c) => [text(c), c.className, c.getAttribute('title'), c.getAttribute('aria-label')])).toEqual([
      ['全部', 'chip on', null, null],
      ['工作', 'chip', '工作\n右键删除分组', null],
      ['家', 'chip', '家\n右键删除分组', null],
      ['＋', 'chip chip-add', null, '新建分组'],
    ]);
    expect(b.$$('.chip .dot').map((d) => d.style.background)).toEqual([work.color, home.color].map(rgb));

    const selected = () => chips().filter((c) => c.classList.contains('on')).map(text);
    await click(chips()[2]);
    expect(selected()).toEqual(['家']);
    await click(chips()[2]);
    expect(selected()).toEqual(['家']);
    await click(chips()[0]);
    expect(selected()).toEqual(['全部']);
  });
});

// happy-dom keeps a colour as written; a browser turns it into rgb().
function rgb(hex: string): string {
  const probe = document.createElement('span');
  probe.style.background = hex;
  return probe.style.background;
}

describe('todo list', () => {
  it.each([
    { name: 'no tasks', today: [], select: 0, rows: null },
    { name: 'all tasks under "全部"', today: [task(1, { group_id: 1 }), task(2)], select: 0, rows: ['task 1', 'task 2'] },
    { name: "only the selected group's", today: [task(1, { group_id: 1 }), task(2)], select: 1, rows: ['task 1'] },
    { name: 'a group without open tasks', today: [task(2)], select: 1, rows: null },
  ])('$name', async (c) => {
    const b = await openBoard((d) => {
      d.groups = [work];
      d.today = c.today;
    });
    await click(b.$$('.chip')[c.select]);
    const rows = b.$$('.list > .task-item .task-content').map(text);
    if (c.rows === null) {
      expect(rows).toEqual([]);
      expect(text(b.$('.list > .empty'))).toBe('今天没有待办 🎉');
    } else {
      expect(rows).toEqual(c.rows);
      expect(b.$('.empty')).toBeNull();
    }
  });

  it('draws a row with its state: check, urgent mark, content as tooltip, row actions', async () => {
    const b = await openBoard((d) => (d.today = [task(1, { urgent: 1, content: '写周报' }), task(2)]));
    const [urgent, plain] = b.$$('.task-item');
    expect(urgent.className).toBe('task-item');
    expect(urgent.querySelector('.checkbox')?.getAttribute('title')).toBe('标记完成');
    expect(text(urgent.querySelector('.checkbox'))).toBe('');
    expect(urgent.querySelector('.urgent-dot')?.getAttribute('title')).toBe('紧急');
    expect(urgent.querySelector('.task-content')?.getAttribute('title')).toBe('写周报');
    const actions = [...urgent.querySelectorAll('.task-actions > button')];
    expect(actions.map((a) => [a.className, a.getAttribute('title'), text(a)])).toEqual([
      ['icon-btn on', '取消紧急', '⚡'],
      ['icon-btn danger', '删除', '🗑'],
    ]);
    expect(plain.querySelector('.urgent-dot')).toBeNull();
    expect(plain.querySelector('.task-actions > .icon-btn')?.getAttribute('title')).toBe('标记紧急');
    expect(plain.querySelector('.task-actions > .icon-btn')?.className).toBe('icon-btn');
  });

  it('has a composer on the todo tab only', async () => {
    const b = await openBoard();
    expect(b.$<HTMLInputElement>('.composer > input')?.placeholder).toBe('添加待办，回车保存…');
    await click(buttons(b)[0]);
    expect(b.$('.composer')).toBeNull();
  });
});

describe('history', () => {
  const done = (id: number, group_id: number | null) => task(id, { done: 1, group_id });
  it.each([
    { name: 'nothing completed', done: [], select: 0, sections: [], empty: true },
    { name: 'groups in order, then ungrouped', done: [done(3, null), done(4, 2), done(5, 1), done(6, 2)], select: 0,
      sections: [['工作', '1', 'task 5'], ['家', '2', 'task 4', 'task 6'], ['未分组', '1', 'task 3']], empty: false },
    { name: "a selected group's section only", done: [done(3, null), done(5, 1)], select: 1,
      sections: [['工作', '1', 'task 5']], empty: false },
    { name: 'a selected group without completed tasks', done: [done(3, null), done(5, 1)], select: 2,
      sections: [], empty: false },
  ])('$name', async (c) => {
    const b = await openBoard((d) => {
      d.groups = [work, home];
      d.done = c.done;
    });
    await click(buttons(b)[0]);
    await click(b.$$('.chip')[c.select]);
    const sections = b.$$('.list > .hist-section').map((s) => [
      text(s.querySelector('.hist-name')),
      text(s.querySelector('.hist-count')),
      ...[...s.querySelectorAll('.task-item .task-content')].map(text),
    ]);
    expect(sections).toEqual(c.sections);
    expect(text(b.$('.list > .empty'))).toBe(c.empty ? '还没有已完成记录' : null);
  });

  it('heads a section with its colour and clear button; its rows are checked and have no urgent button', async () => {
    const b = await openBoard((d) => {
      d.groups = [work];
      d.done = [task(5, { done: 1, group_id: 1, urgent: 1 }), task(3, { done: 1 })];
    });
    await click(buttons(b)[0]);
    const [grouped, ungrouped] = b.$$('.hist-section');
    expect(grouped.querySelector<HTMLElement>('.hist-head > .dot')?.style.background).toBe(rgb(work.color));
    expect(ungrouped.querySelector<HTMLElement>('.hist-head > .dot')?.style.background).toBe('var(--text-2)');
    const clear = ungrouped.querySelector('.hist-head > .hist-clear');
    expect([text(clear), clear?.getAttribute('title')]).toEqual(['清空', '清空「未分组」的全部已完成记录']);
    expect(grouped.querySelector('.hist-head > .flex-spacer')).not.toBeNull();

    const row = grouped.querySelector('.task-item');
    expect(row?.className).toBe('task-item done');
    expect(row?.querySelector('.checkbox')?.className).toBe('checkbox checked');
    expect(text(row?.querySelector('.checkbox') ?? null)).toBe('✓');
    expect(row?.querySelector('.checkbox')?.getAttribute('title')).toBe('标记未完成');
    expect(row?.querySelector('.urgent-dot')).not.toBeNull();
    expect([...(row?.querySelectorAll('.task-actions > button') ?? [])].map((a) => a.className)).toEqual([
      'icon-btn danger',
    ]);
  });
});
