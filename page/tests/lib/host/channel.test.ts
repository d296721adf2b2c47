import { describe, expect, it, vi } from 'vitest';
import { createHost } from '../../../src/lib/host/channel';
import { windowTransport } from '../../../src/lib/host/transport';
import { fakeTransport } from '../../support/fakeTransport';

describe('invoke', () => {
  it('sends the call and settles with the reply of the same id', async () => {
    const { transport, sent, deliver } = fakeTransport();
    const host = createHost(transport);
    const first = host.invoke('db.select', { db: 'sqlite:todo.db', query: 'SELECT * FROM x', values: [] });
    const second = host.invoke('db.load', { db: 'sqlite:todo.db' });
    expect(sent).toEqual([
      { quillet: 'call', id: 1, cmd: 'db.select', args: { db: 'sqlite:todo.db', query: 'SELECT * FROM x', values: [] } },
      { quillet: 'call', id: 2, cmd: 'db.load', args: { db: 'sqlite:todo.db' } },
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
    ['emit without payload', (h: ReturnType<typeof createHost>) => h.emit('tasks-changed'), { cmd: 'event.emit', args: { event: 'tasks-changed', payload: null } }],
    ['emitTo', (h: ReturnType<typeof createHost>) => h.emitTo('main', 'click-through-changed', false), { cmd: 'event.emit_to', args: { label: 'main', event: 'click-through-changed', payload: false } }],
    ['invoke without arguments', (h: ReturnType<typeof createHost>) => h.invoke('window.start_dragging'), { cmd: 'window.start_dragging', args: {} }],
    ['hideWindow', (h: ReturnType<typeof createHost>) => h.hideWindow(), { cmd: 'window.hide', args: {} }],
    ['announceReady', (h: ReturnType<typeof createHost>) => h.announceReady(1.5e12), { cmd: 'page.ready', args: { startedAt: 1.5e12 } }],
  ])('%s sends its call', (_name, act, expected) => {
    const { transport, sent } = fakeTransport();
    void act(createHost(transport));
    expect(sent[0]).toMatchObject(expected);
  });
});

describe('events', () => {
  it('reach the listeners of their name until cancelled', async () => {
    const { transport, deliver } = fakeTransport();
    const host = createHost(transport);
    const a = vi.fn();
    const b = vi.fn();
    const cancelA = await host.listen('tasks-changed', a);
    await host.listen('tasks-changed', b);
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

  it('focus changes arrive as booleans', async () => {
    const { transport, deliver } = fakeTransport();
    const seen: boolean[] = [];
    const cancel = await createHost(transport).onFocusChanged((f) => seen.push(f));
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
