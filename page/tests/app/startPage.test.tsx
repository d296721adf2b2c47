import { cleanup } from '@testing-library/preact';
import { render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RootView } from '../../src/app/RootView';
import { startPage } from '../../src/app/startPage';
import { createHost, type Host } from '../../src/lib/host/channel';
import { useHostEvent } from '../../src/lib/host/useHostEvent';
import { fakeStore } from '../features/board/boardFixture';
import { fakeTransport } from '../support/fakeTransport';
import { storeWith } from '../support/storeWith';

const STARTED_AT = 1_767_000_000_123.5;

// An empty store of its own: the commands the host sees are start-up's alone.
const store = () => storeWith(fakeStore().store);

function Listening({ seen }: { seen: unknown[] }) {
  useHostEvent('tasks-changed', (e) => seen.push(e.payload));
  useHostEvent('click-through-changed', (e) => seen.push(e.payload));
  return <p class="listening" />;
}

let root: HTMLElement;

function page() {
  root = document.createElement('div');
  document.body.append(root);
  return root;
}

afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  cleanup();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('start-up', () => {
  it('events the host flushes as soon as it hears ready reach the view', async () => {
    const fake = fakeTransport();
    // The host holds events back until the page is ready, then sends them at once.
    fake.whenCalled('page.ready', (call) => {
      fake.event('tasks-changed', 17);
      fake.event('click-through-changed', false);
      fake.reply(call.id);
    });
    const seen: unknown[] = [];

    await startPage({ host: createHost(fake.transport), store: store(), document, root: page(), view: <Listening seen={seen} />, startedAt: STARTED_AT });

    expect(seen).toEqual([17, false]);
    expect(fake.sent.map((c) => [c.cmd, c.args])).toEqual([['page.ready', { startedAt: STARTED_AT }]]);
  });

  it('does not tell the host it is ready while a subscription is still being made', async () => {
    const fake = fakeTransport();
    const host = createHost(fake.transport);
    const finish: (() => void)[] = [];
    const slow: Host = {
      ...host,
      listen: (event, handler) => host.listen(event, handler).then((u) => new Promise((r) => finish.push(() => r(u)))),
    };

    const started = startPage({ host: slow, store: store(), document, root: page(), view: <Listening seen={[]} />, startedAt: STARTED_AT });
    await settle();
    expect(finish).toHaveLength(2);
    finish[1]();
    await settle();
    expect(fake.sent).toEqual([]);

    finish[0]();
    await settle();
    expect(fake.sent.map((c) => c.cmd)).toEqual(['page.ready']);
    fake.reply(fake.sent[0].id);
    await started;
  });

  it.each([
    ['entry', '.entry-wrap'],
    ['main', '.shell'],
  ])('the %s window is drawn before ready is sent, with the script start stamp', async (label, selector) => {
    const fake = fakeTransport();
    let drawn: boolean | undefined;
    fake.whenCalled('page.ready', (call) => {
      drawn = root.querySelector(selector) !== null;
      fake.reply(call.id);
    });

    await startPage({ host: createHost(fake.transport), store: store(), document, root: page(), view: <RootView label={label} />, startedAt: STARTED_AT });

    expect(drawn).toBe(true);
    expect(fake.sent).toMatchObject([{ cmd: 'page.ready', args: { startedAt: STARTED_AT } }]);
  });

  it('installs the drag regions with the same host', async () => {
    const fake = fakeTransport();
    fake.whenCalled('page.ready', (call) => fake.reply(call.id));
    await startPage({ host: createHost(fake.transport), store: store(), document, root: page(), view: <RootView label="main" />, startedAt: STARTED_AT });

    root.querySelector('.titlebar')!.dispatchEvent(new MouseEvent('mousedown', { button: 0, detail: 1, bubbles: true }));

    expect(fake.sent.map((c) => c.cmd)).toEqual(['page.ready', 'window.start_dragging']);
  });

  it('sends a failure to the overlay from the moment the view is first drawn', async () => {
    const fake = fakeTransport();
    fake.whenCalled('page.ready', (call) => fake.reply(call.id));
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    let shownWhileDrawing: string | null | undefined;
    function FailsAtOnce() {
      window.dispatchEvent(new ErrorEvent('error', { message: 'failed while drawing' }));
      shownWhileDrawing = document.getElementById('global-error')?.textContent;
      return <p />;
    }
    try {
      await startPage({ host: createHost(fake.transport), store: store(), document, root: page(), view: <FailsAtOnce />, startedAt: STARTED_AT });
      expect(shownWhileDrawing).toBe('failed while drawing');
    } finally {
      document.getElementById('global-error')?.remove();
      consoleError.mockRestore();
    }
  });
});
