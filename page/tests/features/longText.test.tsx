// A text past the limit typed or pasted into any of the page's three inputs, on the real store
// and bridge: refused with a short message (at the new-group input, elsewhere in the overlay), the
// text kept in its input, and nothing stored, neither whole nor cut.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { BoardView } from '../../src/features/board/BoardView';
import { QuickEntryView } from '../../src/features/quick-entry/QuickEntryView';
import { createHost } from '../../src/lib/host/channel';
import { OVERLAY_ID, rejectionMessage, showErrorOverlay } from '../../src/lib/overlay/errorOverlay';
import { PageProvider } from '../../src/lib/page/PageContext';
import { MAX_TEXT_CHARS } from '../../src/lib/store/textLimit';
import { requireHarness } from '../support/bridgeHarness';
import { fakeTransport } from '../support/fakeTransport';
import { useStoreFixture } from '../support/storeFixture';

requireHarness();

const fx = useStoreFixture();

// Runs before the fixture closes the harness: the views' last refreshes must not outlive it.
afterEach(async () => {
  cleanup();
  await fx.settled();
  document.getElementById(OVERLAY_ID)?.remove();
});

// A loaded machine answers slowly; the condition, not the time, ends each wait.
const patiently = { timeout: 15000 };
const TEST_DEADLINE_MS = 30000;

/** The web engine's own cap on an input's text: a larger paste arrives cut to this. */
const ENGINE_INPUT_LIMIT = 524288;

type Where = 'composer' | 'new group' | 'quick entry';

/** One view on the real store, its failures routed to the overlay as the page's trigger does. */
async function mount(where: Where) {
  const wire = fakeTransport();
  for (const cmd of ['set_pin_mode', 'set_click_through', 'event.emit', 'window.hide']) {
    wire.whenCalled(cmd, (c) => wire.reply(c.id));
  }
  const host = createHost(wire.transport);
  const view = render(
    <PageProvider scope={{ host, store: fx.store, track: () => {} }}>
      {where === 'quick entry' ? <QuickEntryView /> : <BoardView />}
    </PageProvider>,
  );
  const $ = <E extends Element>(selector: string) => view.container.querySelector<E>(selector);
  if (where !== 'quick entry') await waitFor(() => expect(fx.calls.some((c) => c.query?.startsWith('SELECT value'))).toBe(true), patiently);
  if (where === 'new group') fireEvent.click($('.chip-add')!);
  const selector = { composer: '.composer > input', 'new group': '.chip-input', 'quick entry': '.entry-input' }[where];
  return { input: $<HTMLInputElement>(selector)!, commands: () => wire.sent.map((c) => c.cmd) };
}

async function stored(): Promise<string[]> {
  const rows = [
    ...(await fx.query<{ text: string }>('SELECT content AS text FROM tasks')),
    ...(await fx.query<{ text: string }>('SELECT name AS text FROM task_groups')),
  ];
  return rows.map((r) => r.text);
}

const overlay = () => document.getElementById(OVERLAY_ID)?.textContent ?? null;
const atInput = () => document.querySelector('[role="alert"]')?.textContent ?? null;

describe('a text past the limit', () => {
  const showInOverlay = (reason: unknown) => showErrorOverlay(rejectionMessage(reason));

  it.each<[Where, string, number]>([
    ['composer', '一'.repeat(ENGINE_INPUT_LIMIT), ENGINE_INPUT_LIMIT],
    ['new group', 'g'.repeat(MAX_TEXT_CHARS + 1), MAX_TEXT_CHARS + 1],
    ['quick entry', '🎉'.repeat(MAX_TEXT_CHARS + 1), MAX_TEXT_CHARS + 1],
  ])('in the %s is refused with a message, kept in the input, and not stored', async (where, text, count) => {
    process.on('unhandledRejection', showInOverlay);
    try {
      const { input, commands } = await mount(where);
      fireEvent.input(input, { target: { value: text } });
      fireEvent.keyDown(input, { key: 'Enter' });

      // The new-group input tells it where the name was typed; the other two through the overlay.
      const told = where === 'new group' ? atInput : overlay;
      await waitFor(() => expect(told()).not.toBeNull(), patiently);
      expect(told()).toBe(`内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${count} 字。`);
      if (where === 'new group') expect(overlay()).toBeNull();
      expect(input.isConnected).toBe(true);
      expect(input.value).toBe(text);
      expect(await stored()).toEqual([]);
      // The quick entry stays on screen and tells the board nothing.
      expect(commands().filter((cmd) => cmd === 'event.emit' || cmd === 'window.hide')).toEqual([]);
    } finally {
      process.off('unhandledRejection', showInOverlay);
    }
  }, TEST_DEADLINE_MS);

  it.each<Where>(['composer', 'new group', 'quick entry'])('at the limit is saved whole from the %s', async (where) => {
    const text = '二'.repeat(MAX_TEXT_CHARS);
    const { input } = await mount(where);
    fireEvent.input(input, { target: { value: ` ${text} ` } });
    fireEvent.keyDown(input, { key: 'Enter' });

    await waitFor(async () => expect(await stored()).toEqual([text]), patiently);
    expect(overlay()).toBeNull();
  }, TEST_DEADLINE_MS);
});
