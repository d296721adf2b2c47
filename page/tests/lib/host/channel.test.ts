import { afterEach, describe, expect, it, vi } from 'vitest';
import { createHost, installDragRegions, windowLabel, windowTransport, type Transport } from '../../../src/lib/host/channel';

function fakeTransport() {
  const sent: any[] = [];
  let receive: (message: unknown) => void = () => {};
  const transport: Transport = {
    send: (message) => sent.push(message),
    subscribe: (r) => {
      receive = r;
    },
  };
  return { transport, sent, deliver: (message: unknown) => receive(message) };
}

describe('invoke', () => {
  it('sends the call and settles with the reply of the same id', async () => {
    const { transport, sent, deliver } = fakeTransport();
    const host = createHost(transport);
    const first = host.invoke('db.select', { db: 'sqlite:todo.db' });
    const second = host.invoke('window.label');
    expect(sent).toEqual([
      { quillet: 'call', id: 1, cmd: 'db.select', args: { db: 'sqlite:todo.db' } },
      { quillet: 'call', id: 2, cmd: 'window.label', args: {} },
    ]);
    deliver({ quillet: 'reply', id: 2, ok: true, value: 'main' });
    deliver({ quillet: 'reply', id: 99, ok: true, value: 'stray' });
    deliver({ quillet: 'reply', id: 1, ok: false, error: 'error returned from database: (code: 1) no such table: x' });
    await expect(second).resolves.toBe('main');
    await expect(first).rejects.toThrow(new Error('error returned from database: (code: 1) no such table: x'));
  });

  it('ignores messages that are not replies or events', () => {
    const { transport, deliver } = fakeTransport();
    createHost(transport);
    for (const junk of [null, 'text', 42, { quillet: 'other' }, { quillet: 'reply' }]) {
      expect(() => deliver(junk)).not.toThrow();
    }
  });

  it.each([
    ['emit', (h: ReturnType<typeof createHost>) => h.emit('tasks-changed', 17), { cmd: 'event.emit', args: { event: 'tasks-changed', payload: 17 } }],
    ['emit without payload', (h: ReturnType<typeof createHost>) => h.emit('x'), { cmd: 'event.emit', args: { event: 'x', payload: null } }],
    ['emitTo', (h: ReturnType<typeof createHost>) => h.emitTo('main', 'x', false), { cmd: 'event.emit_to', args: { label: 'main', event: 'x', payload: false } }],
    ['hideWindow', (h: ReturnType<typeof createHost>) => h.hideWindow(), { cmd: 'window.hide', args: {} }],
    ['announceReady', (h: ReturnType<typeof createHost>) => h.announceReady(1.5e12), { cmd: 'page.ready', args: { startedAt: 1.5e12 } }],
  ])('%s sends its call', (_name, act, expected) => {
    const { transport, sent } = fakeTransport();
    void act(createHost(transport));
    expect(sent[0]).toMatchObject(expected);
  });
});

describe('events', () => {
  it('reach the listeners of their name until cancelled', () => {
    const { transport, deliver } = fakeTransport();
    const host = createHost(transport);
    const a = vi.fn();
    const b = vi.fn();
    const cancelA = host.listen('tasks-changed', a);
    host.listen('tasks-changed', b);
    deliver({ quillet: 'event', event: 'tasks-changed', payload: null });
    deliver({ quillet: 'event', event: 'click-through-changed', payload: false });
    cancelA();
    deliver({ quillet: 'event', event: 'tasks-changed', payload: 5 });
    expect(a.mock.calls).toEqual([[{ event: 'tasks-changed', payload: null }]]);
    expect(b.mock.calls).toEqual([
      [{ event: 'tasks-changed', payload: null }],
      [{ event: 'tasks-changed', payload: 5 }],
    ]);
  });

  it('focus changes arrive as booleans', () => {
    const { transport, deliver } = fakeTransport();
    const seen: boolean[] = [];
    const cancel = createHost(transport).onFocusChanged((f) => seen.push(f));
    deliver({ quillet: 'event', event: 'quillet:focus', payload: true });
    deliver({ quillet: 'event', event: 'quillet:focus', payload: false });
    cancel();
    deliver({ quillet: 'event', event: 'quillet:focus', payload: true });
    expect(seen).toEqual([true, false]);
  });
});

describe('windowTransport', () => {
  it('takes messages from this window only', () => {
    const received: unknown[] = [];
    windowTransport(window).subscribe((m) => received.push(m));
    const origin = window.location.origin;
    window.dispatchEvent(new MessageEvent('message', { data: 'own', source: window, origin }));
    window.dispatchEvent(new MessageEvent('message', { data: 'frame', source: {} as Window, origin }));
    window.dispatchEvent(new MessageEvent('message', { data: 'foreign', source: window, origin: 'https://elsewhere.invalid' }));
    expect(received).toEqual(['own']);
  });
});

describe('drag regions', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it.each([
    { name: 'first press on the region', button: 0, onChild: false, detail: 1, call: 'window.start_dragging' },
    { name: 'second press on the region', button: 0, onChild: false, detail: 2, call: 'window.toggle_maximize' },
    { name: 'third press', button: 0, onChild: false, detail: 3, call: null },
    { name: 'press on a child', button: 0, onChild: true, detail: 1, call: null },
    { name: 'right button', button: 2, onChild: false, detail: 1, call: null },
  ])('$name', ({ button, onChild, detail, call }) => {
    document.body.innerHTML = '<div id="bar" data-drag-region="true"><input id="child"></div><div id="plain"></div>';
    const invoke = vi.fn(() => Promise.resolve(null));
    installDragRegions(document, { invoke } as never);
    const target = document.getElementById(onChild ? 'child' : 'bar')!;
    const event = new MouseEvent('mousedown', { button, detail, bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    expect(invoke.mock.calls).toEqual(call ? [[call]] : []);
    expect(event.defaultPrevented).toBe(call !== null);
  });

  it('a region marked other than "true" does not move the window', () => {
    document.body.innerHTML = '<div id="bar" data-drag-region="false"></div>';
    const invoke = vi.fn();
    installDragRegions(document, { invoke } as never);
    document.getElementById('bar')!.dispatchEvent(new MouseEvent('mousedown', { button: 0, detail: 1, bubbles: true }));
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('windowLabel', () => {
  afterEach(() => {
    delete window.__QUILLET__;
  });

  it('reads the label the host defined', () => {
    window.__QUILLET__ = Object.freeze({ label: 'entry' });
    expect(windowLabel()).toBe('entry');
  });

  it.each([[undefined], [{}], [{ label: 42 }]])('is empty without a text label (%j)', (globals) => {
    if (globals !== undefined) window.__QUILLET__ = globals;
    expect(windowLabel()).toBe('');
  });
});
