import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { QuickEntryStore } from '../../../src/features/quick-entry/quickEntryModel';
import { QuickEntryView } from '../../../src/features/quick-entry/QuickEntryView';
import { createHost } from '../../../src/lib/host/channel';
import { FOCUS_EVENT } from '../../../src/lib/host/events';
import { DOCKED_ATTRIBUTE, DOCKED_STYLE, OVERLAY_ID, OVERLAY_STYLE, showErrorOverlay } from '../../../src/lib/overlay/errorOverlay';
import { PageProvider } from '../../../src/lib/page/PageContext';
import { fakeTransport } from '../../support/fakeTransport';
import { storeWith } from '../../support/storeWith';
import { unhandled } from '../../support/unhandled';

afterEach(cleanup);

const settle = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });
const ticks = () => act(() => new Promise((resolve) => setTimeout(resolve, 5)));

/** The view on a fake store, with a host behind a fake transport that answers every call. */
function mountEntry(settings: Record<string, string> = {}) {
  const log: string[] = [];
  let failing = '';
  const store: QuickEntryStore = {
    getSetting: async (key, fallback = '') => {
      log.push(`getSetting(${key})`);
      if (failing === 'getSetting') throw new Error('getSetting failed');
      return settings[key] ?? fallback;
    },
    addTask: async (content, groupId) => {
      log.push(`addTask(${content}, ${groupId})`);
      if (failing === 'addTask') throw new Error('addTask failed');
    },
  };
  const wire = fakeTransport();
  for (const cmd of ['event.emit', 'window.hide']) wire.whenCalled(cmd, (c) => wire.reply(c.id));
  const tracked: Promise<unknown>[] = [];
  const view = render(
    <PageProvider scope={{ host: createHost(wire.transport), store: storeWith(store), track: (p) => void tracked.push(p) }}>
      <QuickEntryView />
    </PageProvider>,
  );
  const input = view.container.querySelector<HTMLInputElement>('.entry-input')!;
  return {
    view,
    input,
    log,
    tracked,
    fail: (name: string) => (failing = name),
    commands: () => wire.sent.map((c) => `${c.cmd} ${JSON.stringify(c.args)}`),
    focusEvent: (focused: boolean) => act(() => wire.event(FOCUS_EVENT, focused)),
    type: (text: string) => fireEvent.input(input, { target: { value: text } }),
    key: (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(input, { key, ...init }),
  };
}

describe('QuickEntryView', () => {
  it('is one input with its placeholder in a bar that moves the window', () => {
    const { view, input } = mountEntry();
    expect(input.placeholder).toBe('快速记一条…（回车保存，Esc 收起）');
    expect(input.parentElement?.matches('.entry-wrap[data-drag-region="true"]')).toBe(true);
    expect(input.hasAttribute('data-drag-region')).toBe(false);
    expect(view.container.querySelectorAll('input, button, textarea')).toHaveLength(1);
  });

  it('has the focus as soon as it is drawn, before its window was ever shown', () => {
    const { input } = mountEntry();
    expect(document.activeElement).toBe(input);
  });

  it('takes the focus back each time its window gains it, and not when the window loses it', async () => {
    const { input, focusEvent, tracked } = mountEntry();
    await settle();
    expect(tracked).toHaveLength(1);
    const elsewhere = document.body.appendChild(document.createElement('button'));
    try {
      elsewhere.focus();
      await focusEvent(false);
      expect(document.activeElement).toBe(elsewhere);
      await focusEvent(true);
      expect(document.activeElement).toBe(input);
      elsewhere.focus();
      await focusEvent(true);
      expect(document.activeElement).toBe(input);
    } finally {
      elsewhere.remove();
    }
  });

  it('gets the focus back when a press on the page leaves it nowhere', async () => {
    const { input } = mountEntry();
    input.blur();
    expect(document.activeElement).not.toBe(input);
    await ticks();
    expect(document.activeElement).toBe(input);
  });

  it('Enter saves into the stored group, tells every window and hides, leaving the input empty', async () => {
    const e = mountEntry({ last_group_id: '2' });
    e.type('  water the plants ');
    e.key('Enter');
    await settle();

    expect(e.log).toEqual(['getSetting(last_group_id)', 'addTask(water the plants, 2)']);
    const [emitted, hidden] = e.commands();
    expect(JSON.parse(emitted.slice('event.emit '.length))).toEqual({ event: 'tasks-changed', payload: expect.any(Number) });
    expect(hidden).toBe('window.hide {}');
    expect(e.commands()).toHaveLength(2);
    expect(e.input.value).toBe('');
  });

  it('sends the clock of the save as the payload of "tasks-changed"', async () => {
    const e = mountEntry();
    e.type('x');
    const before = Date.now();
    e.key('Enter');
    await settle();
    const payload = JSON.parse(e.commands()[0].slice('event.emit '.length)).payload as number;
    expect(payload).toBeGreaterThanOrEqual(before);
    expect(payload).toBeLessThanOrEqual(Date.now());
  });

  it('Enter on a line of spaces hides the window and keeps the spaces', async () => {
    const e = mountEntry();
    e.type('   ');
    e.key('Enter');
    await settle();
    expect(e.log).toEqual([]);
    expect(e.commands()).toEqual(['window.hide {}']);
    expect(e.input.value).toBe('   ');
  });

  it('an Enter that picks an input method candidate saves nothing', async () => {
    const e = mountEntry();
    e.type('nihao');
    e.key('Enter', { isComposing: true });
    await settle();
    expect(e.log).toEqual([]);
    expect(e.commands()).toEqual([]);
    expect(e.input.value).toBe('nihao');
  });

  it('Escape hides the window; shown again, the text is there and the input has the focus', async () => {
    const e = mountEntry();
    e.type('half a thought');
    e.key('Escape');
    await settle();
    expect(e.commands()).toEqual(['window.hide {}']);
    expect(e.log).toEqual([]);

    await e.focusEvent(true);
    expect(e.input.value).toBe('half a thought');
    expect(document.activeElement).toBe(e.input);
  });

  it.each(['getSetting', 'addTask'])('a failing %s is left unhandled for the overlay; text kept, nothing sent', async (name) => {
    const e = mountEntry();
    e.fail(name);
    const seen = await unhandled(async () => {
      e.type('do not lose me');
      e.key('Enter');
      await settle();
    });
    expect(seen.map((r) => (r as Error).message)).toEqual([`${name} failed`]);
    expect(e.input.value).toBe('do not lose me');
    expect(e.commands()).toEqual([]);
  });
});

describe('a failure shown in the quick entry', () => {
  it('docks the band above the bar while the view is up, and no longer once it is gone', async () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      const e = mountEntry();
      expect(document.documentElement.hasAttribute(DOCKED_ATTRIBUTE)).toBe(true);
      showErrorOverlay('error returned from database: (code: 1) no such table: tasks');
      expect(document.getElementById(OVERLAY_ID)?.getAttribute('style')).toBe(DOCKED_STYLE);

      e.view.unmount();
      expect(document.documentElement.hasAttribute(DOCKED_ATTRIBUTE)).toBe(false);
      showErrorOverlay('later');
      expect(document.getElementById(OVERLAY_ID)?.getAttribute('style')).toBe(OVERLAY_STYLE);
    } finally {
      console.error = quiet;
      document.getElementById(OVERLAY_ID)?.remove();
    }
  });
});
