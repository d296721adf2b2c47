// Open rows worked on in place: their text edited, their recurrence chosen from their menu, and a
// deleted row brought back from the undo bar or with Ctrl+Z.
import { act, cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { checkTextLength, MAX_TEXT_CHARS } from '../../../src/lib/store/textLimit';
import { type Board, openBoard, settle, task } from './boardFixture';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const focused = () => document.activeElement;
// Leaves out the selected group the board stores as it opens.
const changes = (b: Board) => b.writes().filter((w) => !w.startsWith('setSetting("last_group_id"'));
const rowOf = (el: Element | null) => el?.closest('.task-item')?.getAttribute('data-task-id') ?? null;
const row = (b: Board, id: number) => b.$(`.task-item[data-task-id="${id}"]`)!;
const key = async (el: Element | null, init: KeyboardEventInit) => {
  fireEvent.keyDown(el as Element, init);
  await settle();
};

function filled(d: Parameters<NonNullable<Parameters<typeof openBoard>[0]>>[0]) {
  d.today = [task(1), task(2, { recur: 'daily' }), task(3, { recur: 'weekday', urgent: 1 })];
  d.done = [task(4, { done: 1, content: 'finished' })];
}

async function editing(how: 'double click' | 'F2', id = 2) {
  const b = await openBoard(filled);
  if (how === 'double click') fireEvent.dblClick(row(b, id).querySelector('.task-content')!);
  else {
    row(b, id).querySelector<HTMLElement>('.checkbox')!.focus();
    fireEvent.keyDown(focused()!, { key: 'F2' });
  }
  await settle();
  return { b, input: row(b, id).querySelector<HTMLInputElement>('input.task-edit') };
}

describe('editing the text of an open task', () => {
  it.each(['double click', 'F2'] as const)('%s puts the text in a focused input and Enter saves it trimmed', async (how) => {
    const { b, input } = await editing(how);
    expect(input?.value).toBe('task 2');
    expect(focused()).toBe(input);
    fireEvent.input(input!, { target: { value: '  call the bank\t' } });
    await key(input, { key: 'Enter' });
    expect(changes(b)).toEqual(['editTask(2, "call the bank")']);
    expect(row(b, 2).querySelector('input')).toBeNull();
    expect([rowOf(focused()), focused()?.className]).toEqual(['2', 'checkbox']);
  });

  it.each([
    ['Enter on an emptied text', '  ', { key: 'Enter' }, true],
    ['Enter on the same text', 'task 2', { key: 'Enter' }, true],
    ['Escape', 'changed', { key: 'Escape' }, true],
    ['leaving the input', 'changed', null, false],
  ])('%s keeps the old text and stores nothing', async (_case, text, init, focusBack) => {
    const { b, input } = await editing('double click');
    fireEvent.input(input!, { target: { value: text } });
    if (init) await key(input, init);
    else {
      b.$('.composer input')!.focus();
      await settle();
    }
    expect(changes(b)).toEqual([]);
    expect(row(b, 2).querySelector('input')).toBeNull();
    expect(row(b, 2).querySelector('.task-content')?.textContent).toBe('task 2');
    if (focusBack) expect([rowOf(focused()), focused()?.className]).toEqual(['2', 'checkbox']);
  });

  it('a text past the limit is refused with its message and stays in the open editor', async () => {
    const { b, input } = await editing('F2');
    b.store.editTask = async (id, content) => {
      checkTextLength(content.trim());
      b.log.push(`editTask(${id})`);
    };
    fireEvent.input(input!, { target: { value: 'x'.repeat(MAX_TEXT_CHARS + 1) } });
    await key(input, { key: 'Enter' });
    expect(changes(b)).toEqual([]);
    expect(row(b, 2).querySelector('[role="alert"]')?.textContent).toBe(
      `内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${MAX_TEXT_CHARS + 1} 字。`,
    );
    expect(focused()).toBe(input);
    expect(input?.getAttribute('aria-invalid')).toBe('true');
  });

  it('keys typed in the editor stay there: arrows, Delete and F2 do not work the row', async () => {
    const { b, input } = await editing('F2');
    for (const k of ['ArrowDown', 'Delete', 'F2', 'ContextMenu']) await key(input, { key: k });
    expect(changes(b)).toEqual([]);
    expect(focused()).toBe(input);
    expect(b.$('[role="menu"]')).toBeNull();
  });

  it('a completed task in the history is not edited', async () => {
    const b = await openBoard(filled);
    fireEvent.click(b.$$('.titlebar .icon-btn')[0]);
    await settle();
    const done = b.$('.task-item.done')!;
    fireEvent.dblClick(done.querySelector('.task-content')!);
    done.querySelector<HTMLElement>('.checkbox')!.focus();
    await key(focused(), { key: 'F2' });
    expect(b.$('input.task-edit')).toBeNull();
  });
});

describe("a row's menu", () => {
  const items = (b: Board) => b.$$('[role="menu"] [role^="menuitem"]');
  const names = (b: Board) =>
    items(b).map((el) => `${el.getAttribute('role')}:${el.textContent}${el.getAttribute('aria-checked') === 'true' ? ' (checked)' : ''}`);

  async function opened(id: number, how: 'right click' | 'ContextMenu' | 'Shift+F10' = 'right click') {
    const b = await openBoard(filled);
    const check = row(b, id).querySelector<HTMLElement>('.checkbox')!;
    check.focus();
    if (how === 'right click') fireEvent.contextMenu(row(b, id).querySelector('.task-content')!, { clientX: 40, clientY: 90 });
    else fireEvent.keyDown(check, how === 'ContextMenu' ? { key: 'ContextMenu' } : { key: 'F10', shiftKey: true });
    await settle();
    return b;
  }

  it.each([
    [1, 'right click', '不重复'],
    [2, 'ContextMenu', '每天重复'],
    [3, 'Shift+F10', '工作日重复'],
  ] as const)('on row %i, opened by %s, marks its recurrence %s and takes the focus', async (id, how, checked) => {
    const b = await opened(id, how);
    expect(b.$('[role="menu"]')).not.toBeNull();
    expect(names(b)).toEqual(
      ['menuitem:编辑', 'menuitemradio:每天重复', 'menuitemradio:工作日重复', 'menuitemradio:不重复', 'menuitem:删除'].map(
        (n) => (n.endsWith(checked) ? `${n.replace(checked, `✓${checked}`)} (checked)` : n),
      ),
    );
    expect(focused()).toBe(items(b)[0]);
  });

  it('moves with the arrows, round at both ends, and gives the focus back to the row on Escape', async () => {
    const b = await opened(1);
    const at = () => items(b).indexOf(focused() as HTMLElement);
    const path: number[] = [];
    for (const k of ['ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown', 'End', 'Home']) {
      await key(focused(), { key: k });
      path.push(at());
    }
    expect(path).toEqual([4, 3, 4, 0, 4, 0]);
    await key(focused(), { key: 'Escape' });
    expect(b.$('[role="menu"]')).toBeNull();
    expect([rowOf(focused()), focused()?.className]).toEqual(['1', 'checkbox']);
    expect(changes(b)).toEqual([]);
  });

  it.each([
    [1, 1, 'Enter', 'setTaskRecur(1, "daily")'],
    [2, 2, ' ', 'setTaskRecur(2, "weekday")'],
    [3, 3, 'Enter', 'setTaskRecur(3, null)'],
    [2, 4, 'Enter', 'deleteTask(2)'],
  ])('on row %i, item %i chosen with %j runs %s', async (id, item, k, change) => {
    const b = await opened(id);
    for (let i = 0; i < item; i++) await key(focused(), { key: 'ArrowDown' });
    await key(focused(), { key: k });
    expect(changes(b)).toEqual([change]);
    expect(b.$('[role="menu"]')).toBeNull();
  });

  it('"删除" hands the focus on to the row after the deleted one, as the Delete key does', async () => {
    const b = await opened(2, 'ContextMenu');
    b.data.today = [task(1), task(3, { recur: 'weekday', urgent: 1 })];
    await key(focused(), { key: 'End' });
    await key(focused(), { key: 'Enter' });
    expect(changes(b)).toEqual(['deleteTask(2)']);
    expect([rowOf(focused()), focused()?.className]).toEqual(['3', 'checkbox']);
  });

  it('"编辑" opens the editor on that row', async () => {
    const b = await opened(3);
    fireEvent.click(items(b)[0]);
    await settle();
    expect(b.$('[role="menu"]')).toBeNull();
    expect(focused()).toBe(row(b, 3).querySelector('input.task-edit'));
  });

  it('closes on a press outside it, with nothing changed', async () => {
    const b = await opened(2);
    fireEvent.mouseDown(b.$('.composer input')!);
    await settle();
    expect(b.$('[role="menu"]')).toBeNull();
    expect(changes(b)).toEqual([]);
  });

  it('is not offered on history rows', async () => {
    const b = await openBoard(filled);
    fireEvent.click(b.$$('.titlebar .icon-btn')[0]);
    await settle();
    const done = b.$('.task-item.done')!;
    fireEvent.contextMenu(done);
    done.querySelector<HTMLElement>('.checkbox')!.focus();
    await key(focused(), { key: 'ContextMenu' });
    expect(b.$('[role="menu"]')).toBeNull();
  });

  it.each([
    [1, null],
    [2, '每天重复'],
    [3, '工作日重复'],
  ])('row %i shows the recurring mark %s', async (id, label) => {
    const b = await openBoard(filled);
    const mark = row(b, id).querySelector('.recur-mark');
    expect(mark && [mark.textContent, mark.getAttribute('title'), mark.getAttribute('aria-label')]).toEqual(
      label && ['🔁', label, label],
    );
  });
});

describe('undoing a delete', () => {
  const bar = (b: Board) => b.$('[role="status"] .undo-bar');

  async function deleted(id = 2) {
    const b = await openBoard(filled);
    fireEvent.click(row(b, id).querySelector('.danger')!);
    await settle();
    return b;
  }

  it('shows the deleted text with an undo button in a polite live region, and the button restores the task', async () => {
    const b = await deleted();
    expect(b.$('[role="status"]')?.getAttribute('aria-live')).toBe('polite');
    expect(bar(b)?.textContent).toBe('已删除「task 2」撤销');
    fireEvent.click(b.$('.undo-btn')!);
    await settle();
    expect(changes(b)).toEqual(['deleteTask(2)', 'restoreTask(2)']);
    expect(bar(b)).toBeNull();
  });

  it('Ctrl+Z anywhere on the board undoes the last delete once, but not while typing in an input', async () => {
    const b = await deleted();
    await key(b.$('.composer input'), { key: 'z', ctrlKey: true });
    expect(changes(b)).toEqual(['deleteTask(2)']);
    await key(b.$('.titlebar'), { key: 'z', ctrlKey: true });
    await key(b.$('.titlebar'), { key: 'z', ctrlKey: true });
    expect(changes(b)).toEqual(['deleteTask(2)', 'restoreTask(2)']);
  });

  it('a second delete replaces the bar: only the last one comes back', async () => {
    const b = await deleted(2);
    fireEvent.click(row(b, 3).querySelector('.danger')!);
    await settle();
    expect(bar(b)?.textContent).toBe('已删除「task 3」撤销');
    await key(document.body, { key: 'z', ctrlKey: true });
    await key(document.body, { key: 'z', ctrlKey: true });
    expect(changes(b)).toEqual(['deleteTask(2)', 'deleteTask(3)', 'restoreTask(3)']);
  });

  it('cuts a long text with an ellipsis and keeps the whole in the title', async () => {
    const long = '整理第三季度的报销单据并交给财务部门';
    const b = await openBoard((d) => (d.today = [task(7, { content: long })]));
    fireEvent.click(b.$('.danger')!);
    await settle();
    expect(b.$('.undo-text')?.textContent).toBe('已删除「整理第三季度的报销单据…」');
    expect(bar(b)?.getAttribute('title')).toBe(long);
  });

  it('goes after about five seconds, and Ctrl+Z then brings nothing back', async () => {
    vi.useFakeTimers();
    const b = await deleted();
    await act(() => void vi.advanceTimersByTime(4900));
    expect(bar(b)).not.toBeNull();
    await act(() => void vi.advanceTimersByTime(100));
    expect(bar(b)).toBeNull();
    await key(document.body, { key: 'z', ctrlKey: true });
    expect(changes(b)).toEqual(['deleteTask(2)']);
  });
});
