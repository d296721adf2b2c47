// The board from the keyboard: moving between rows, completing and deleting them, the dialog's
// hold on the focus, and each tab's own scroll position.
import { cleanup, fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { type Board, openBoard, settle, task, work } from './boardFixture';

afterEach(cleanup);

const click = async (el: Element | null) => {
  fireEvent.click(el as Element);
  await settle();
};
const key = async (el: Element | null, init: KeyboardEventInit) => {
  fireEvent.keyDown(el as Element, init);
  await settle();
};
const focused = () => document.activeElement;
// Leaves out the selected group the board stores as it opens.
const changes = (b: Board) => b.writes().filter((w) => !w.startsWith('setSetting("last_group_id"'));
const history = (b: Board) => click(b.$$('.titlebar .icon-btn')[0]);
const rowOf = (el: Element | null) => el?.closest('.task-item')?.querySelector('.task-content')?.textContent ?? null;

function filled(d: Parameters<NonNullable<Parameters<typeof openBoard>[0]>>[0]) {
  d.groups = [work];
  d.today = [task(1), task(2, { urgent: 1 }), task(3)];
  d.done = [task(4, { done: 1, group_id: 1 }), task(5, { done: 1 }), task(6, { done: 1 })];
}

describe('moving between rows', () => {
  it.each([
    { from: 0, start: '.checkbox', key: 'ArrowDown', lands: 'task 2' },
    { from: 1, start: '.danger', key: 'ArrowDown', lands: 'task 3' },
    { from: 1, start: '.checkbox', key: 'ArrowUp', lands: 'task 1' },
    { from: 2, start: '.checkbox', key: 'ArrowDown', lands: 'task 3' },
    { from: 0, start: '.checkbox', key: 'ArrowUp', lands: 'task 1' },
  ])('$key from $start of row $from lands on the check button of $lands', async (c) => {
    const b = await openBoard(filled);
    const start = b.$$('.task-item')[c.from].querySelector<HTMLElement>(c.start)!;
    start.focus();
    const event = new KeyboardEvent('keydown', { key: c.key, bubbles: true, cancelable: true });
    start.dispatchEvent(event);
    await settle();
    expect([rowOf(focused()), focused()?.className]).toEqual([c.lands, 'checkbox']);
    // The list itself would scroll by the arrow as well.
    expect(event.defaultPrevented).toBe(true);
  });

  it('crosses from one history section into the next', async () => {
    const b = await openBoard(filled);
    await history(b);
    const last = b.$$('.hist-section')[0].querySelector<HTMLElement>('.task-item:last-of-type .checkbox')!;
    last.focus();
    await key(last, { key: 'ArrowDown' });
    expect(rowOf(focused())).toBe('task 5');
    expect(focused()?.closest('.hist-section')?.querySelector('.hist-name')?.textContent).toBe('未分组');
  });

  it('leaves arrows with a modifier to the system', async () => {
    const b = await openBoard(filled);
    const first = b.$('.checkbox')!;
    first.focus();
    await key(first, { key: 'ArrowDown', shiftKey: true });
    expect(focused()).toBe(first);
  });
});

describe('Delete on a row', () => {
  it('deletes a today row at once, as its delete button does, and hands the focus to the row after it', async () => {
    const b = await openBoard(filled);
    b.$$('.checkbox')[1].focus();
    b.data.today = [task(1), task(3)];
    await key(focused(), { key: 'Delete' });
    expect(changes(b)).toEqual(['deleteTask(2)']);
    expect(b.$('.modal')).toBeNull();
    expect(rowOf(focused())).toBe('task 3');
  });

  it('asks first for a history row, as its delete button does; Escape keeps the row and its focus', async () => {
    const b = await openBoard(filled);
    await history(b);
    const danger = b.$$('.hist-section .danger')[1];
    danger.focus();
    await key(danger, { key: 'Delete' });
    expect(b.$('.modal-text')?.textContent).toBe('删除这条已完成记录「task 5」？删除后无法恢复。');
    expect(changes(b)).toEqual([]);
    await key(focused(), { key: 'Escape' });
    expect(b.$('.modal')).toBeNull();
    expect(focused()).toBe(danger);
  });

  it('gives the focus to the next row after a history row is deleted through the dialog', async () => {
    const b = await openBoard(filled);
    await history(b);
    b.$$('.hist-section .checkbox')[1].focus();
    await key(focused(), { key: 'Delete' });
    b.data.done = [task(4, { done: 1, group_id: 1 }), task(6, { done: 1 })];
    await click(b.$('.modal .danger'));
    expect(changes(b)).toEqual(['deleteTask(5)']);
    expect(rowOf(focused())).toBe('task 6');
  });

  it('moves the focus on when Space on the check button completes the row', async () => {
    const b = await openBoard(filled);
    const check = b.$$('.checkbox')[0];
    check.focus();
    b.data.today = [task(2, { urgent: 1 }), task(3)];
    // A button activated by Space or Enter clicks with no pointer behind it: detail 0.
    fireEvent.click(check, { detail: 0 });
    await settle();
    expect(changes(b)).toEqual(['setTaskDone(1, true)']);
    expect(rowOf(focused())).toBe('task 2');
  });
});

describe('the confirmation dialog', () => {
  async function opened() {
    const b = await openBoard(filled);
    await history(b);
    const clear = b.$$<HTMLButtonElement>('.hist-clear')[0];
    clear.focus();
    await click(clear);
    return { b, clear, buttons: b.$$<HTMLButtonElement>('.modal button') };
  }

  it('takes the focus on its cancel button when it opens', async () => {
    const { buttons } = await opened();
    expect(focused()).toBe(buttons[0]);
    expect(buttons.map((el) => el.textContent)).toEqual(['取消', '清空']);
  });

  it.each([
    { from: 1, shift: false, lands: 0 },
    { from: 0, shift: true, lands: 1 },
  ])('keeps Tab inside: from button $from with Shift $shift to button $lands', async (c) => {
    const { buttons } = await opened();
    buttons[c.from].focus();
    const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey: c.shift, bubbles: true, cancelable: true });
    buttons[c.from].dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(focused()).toBe(buttons[c.lands]);
  });

  it('lets Tab move between its buttons on its own', async () => {
    const { buttons } = await opened();
    const event = new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true });
    buttons[0].dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });

  it.each([
    { how: 'Escape', close: () => key(focused(), { key: 'Escape' }) },
    { how: 'cancel', close: (b: Board) => click(b.$('.modal .btn')) },
    { how: 'the mask', close: (b: Board) => click(b.$('.modal-mask')) },
  ])('closes by $how and gives the focus back to the button that opened it', async ({ close }) => {
    const { b, clear } = await opened();
    expect(b.$('.modal')?.contains(focused())).toBe(true);
    await close(b);
    expect(b.$('.modal')).toBeNull();
    expect(changes(b)).toEqual([]);
    expect(focused()).toBe(clear);
  });

  it('hears Escape after a click on its text', async () => {
    const { b } = await opened();
    const modal = b.$('.modal')!;
    modal.focus();
    await key(b.$('.modal-text'), { key: 'Escape' });
    expect(b.$('.modal')).toBeNull();
  });
});

describe('each tab keeps its own scroll position', () => {
  it('shows the todo list where it was after a history scrolled far down, and the history where it was', async () => {
    const b = await openBoard((d) => {
      d.today = Array.from({ length: 60 }, (_, i) => task(i + 1));
      d.done = Array.from({ length: 600 }, (_, i) => task(i + 100, { done: 1 }));
    });
    const list = b.$('.list')!;
    const scroll = async (top: number) => {
      list.scrollTop = top;
      fireEvent.scroll(list);
      await settle();
    };
    await scroll(300);
    await history(b);
    expect(list.scrollTop).toBe(0);
    await scroll(5000);
    await history(b);
    expect(list.scrollTop).toBe(300);
    await history(b);
    expect(list.scrollTop).toBe(5000);
  });
});
