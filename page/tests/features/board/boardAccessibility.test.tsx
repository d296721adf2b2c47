// What the board tells a screen reader: roles, names and states of its controls.
import { cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { type Board, openBoard, settle, task, work } from './boardFixture';

afterEach(cleanup);

const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};
const attrs = (el: Element | null, ...names: string[]) => names.map((n) => el?.getAttribute(n) ?? null);

function filled(d: Parameters<NonNullable<Parameters<typeof openBoard>[0]>>[0]) {
  d.groups = [work];
  d.today = [task(1, { content: '买牛奶' }), task(2, { content: '交房租', urgent: 1 })];
  d.done = [task(3, { content: '写周报', done: 1, group_id: 1 })];
}

describe('title bar', () => {
  it.each([
    { pin: 'none', through: false, pinned: ['普通窗口 → 点击切换为「始终置顶」', 'false'], ghost: ['鼠标穿透', 'false'] },
    { pin: 'top', through: true, pinned: ['始终置顶 → 点击切换为「贴桌面」', 'true'], ghost: ['鼠标穿透中（鼠标移到标题栏点击可取消）', 'true'] },
    { pin: 'desktop', through: false, pinned: ['贴桌面 → 点击切换回「普通窗口」', 'true'], ghost: ['鼠标穿透', 'false'] },
    { pin: 'sideways', through: false, pinned: ['窗口方式', 'true'], ghost: ['鼠标穿透', 'false'] },
  ])('names its buttons by their titles and tells the switches pressed: pin $pin, click-through $through', async (c) => {
    const b = await openBoard((d) => d.settings.set('pin_mode', c.pin));
    if (c.through) await b.event('click-through-changed', true);
    const [clock, ghost, pin] = b.$$('.titlebar .icon-btn');
    expect(attrs(clock, 'aria-label')).toEqual(['查看已完成历史']);
    expect(attrs(ghost, 'aria-label', 'aria-pressed')).toEqual(c.ghost);
    expect(attrs(pin, 'aria-label', 'aria-pressed')).toEqual(c.pinned);
  });

  it('renames the history button on the history tab', async () => {
    const b = await openBoard(filled);
    await click(b.$('.titlebar .icon-btn'));
    expect(attrs(b.$('.titlebar .icon-btn'), 'aria-label', 'title')).toEqual(['返回待办列表', '返回待办列表']);
  });
});

describe('task rows', () => {
  it('are list items whose check button is a checkbox named by the task, in the task state', async () => {
    const b = await openBoard(filled);
    const today = b.$$('.task-item').map((row) => [
      row.parentElement?.getAttribute('role'),
      row.getAttribute('role'),
      ...attrs(row.querySelector('.checkbox'), 'role', 'aria-label', 'aria-checked'),
      ...[...row.querySelectorAll('.task-actions button')].map((btn) => btn.getAttribute('aria-label')),
    ]);
    expect(today).toEqual([
      ['list', 'listitem', 'checkbox', '买牛奶', 'false', '标记紧急', '删除'],
      ['list', 'listitem', 'checkbox', '交房租', 'false', '取消紧急', '删除'],
    ]);
    await click(b.$('.titlebar .icon-btn'));
    const row = b.$('.task-item');
    expect([
      ...attrs(row?.closest('.hist-section') ?? null, 'role', 'aria-label'),
      row?.getAttribute('role'),
      ...attrs(row?.querySelector('.checkbox') ?? null, 'role', 'aria-label', 'aria-checked'),
      ...[...(row?.querySelectorAll('.task-actions button') ?? [])].map((btn) => btn.getAttribute('aria-label')),
    ]).toEqual(['list', '工作', 'listitem', 'checkbox', '写周报', 'true', '删除']);
  });
});

describe('the confirmation dialog', () => {
  it.each([
    { kind: 'history-clear', open: (b: Board) => click(b.$('.hist-clear')), name: '确认清空', text: '清空「工作」的全部已完成记录？共 1 条。' },
    { kind: 'history-task', open: (b: Board) => click(b.$('.hist-section .danger')), name: '确认删除', text: '删除这条已完成记录「写周报」？删除后无法恢复。' },
  ])('is a modal dialog named by its action and described by its text: $kind', async (c) => {
    const b = await openBoard(filled);
    await click(b.$('.titlebar .icon-btn'));
    await c.open(b);
    const dialog = b.$('.modal');
    expect(attrs(dialog, 'role', 'aria-modal', 'aria-label')).toEqual(['dialog', 'true', c.name]);
    const described = document.getElementById(dialog?.getAttribute('aria-describedby') ?? '');
    expect(described?.textContent).toBe(c.text);
  });
});

describe('the roll-over banner', () => {
  it('appears inside a live region that stays while the banner is away', async () => {
    const b = await openBoard((d) => (d.rolled = 4));
    const region = b.$('[role="status"]');
    expect(region?.querySelector('.banner > span')?.textContent).toBe('🌅 已顺延 4 项之前的待办');
    expect(attrs(b.$('.banner-close'), 'aria-label')).toEqual(['关闭']);
    await click(b.$('.banner-close'));
    expect(b.$('.banner')).toBeNull();
    expect(b.$('[role="status"]')).toBe(region);
  });
});
