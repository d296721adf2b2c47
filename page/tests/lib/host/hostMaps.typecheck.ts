// Checked by `tsc --noEmit`, never run: each @ts-expect-error line must fail to compile, or the
// type check itself fails ("unused @ts-expect-error"). The lines without it must compile.
import { createHost, type Host } from '../../../src/lib/host/channel';
import type { DatabaseInvoke } from '../../../src/lib/host/commands';

declare const host: Host;
declare const db: DatabaseInvoke;

export async function commands() {
  await host.invoke('set_pin_mode', { mode: 'desktop' });
  await host.invoke('set_click_through', { enable: true });
  await host.invoke('set_autostart', { enable: false });
  await host.invoke('window.hide');
  await host.invoke('db.close');
  await host.invoke('db.load', { db: 'sqlite:todo.db', options: { autoCreate: false } });
  await host.invoke('page.ready', { startedAt: 1 });
  await host.invoke('event.emit', { event: 'tasks-changed', payload: null });
  await host.invoke('event.emit_to', { label: 'main', event: 'click-through-changed', payload: false });

  // @ts-expect-error an unknown command
  await host.invoke('set_pin');
  // @ts-expect-error a command the page has no business sending
  await host.invoke('window.set_size', {});
  // @ts-expect-error not a pin mode
  await host.invoke('set_pin_mode', { mode: 'above' });
  // @ts-expect-error the argument is named `enable`
  await host.invoke('set_click_through', { enabled: true });
  // @ts-expect-error a boolean, not a number
  await host.invoke('set_autostart', { enable: 1 });
  // @ts-expect-error arguments required
  await host.invoke('set_pin_mode');
  // @ts-expect-error no `values`
  await host.invoke('db.select', { db: 'x', query: 'SELECT 1' });
  // @ts-expect-error a value that is neither number, text nor null
  await host.invoke('db.execute', { db: 'x', query: 'SELECT $1', values: [true] });
  // @ts-expect-error the payload of tasks-changed is a number or null
  await host.invoke('event.emit', { event: 'tasks-changed', payload: 'now' });
  // @ts-expect-error the page never sends the focus event
  await host.invoke('event.emit', { event: 'quillet:focus', payload: true });
  // @ts-expect-error no such window
  await host.invoke('event.emit_to', { label: 'board', event: 'tasks-changed', payload: null });
  // @ts-expect-error window.hide takes nothing
  await host.invoke('window.hide', { now: true });

  // Results are typed too.
  const id: string = await host.invoke('db.load', { db: 'sqlite:todo.db' });
  const [rowsAffected, lastInsertId]: [number, number] = await db('db.execute', { db: id, query: 'q', values: [] });
  // @ts-expect-error select gives rows, not text
  const text: string = await db('db.select', { db: id, query: 'q', values: [] });
  // @ts-expect-error a select's version is text
  await db('db.select', { db: id, query: 'q', values: [], version: 3 });
  const answer = await db('db.select', { db: id, query: 'q', values: [], version: '' });
  // @ts-expect-error asked with a version, the answer may hold no rows
  const rows: { version: string; rows: unknown[] } = Array.isArray(answer) ? { version: '', rows: answer } : answer;
  // @ts-expect-error the store's channel reaches the database only
  await db('set_pin_mode', { mode: 'top' });
  return [rowsAffected, lastInsertId, text, rows];
}

export async function events() {
  await host.listen('tasks-changed', (e) => {
    const payload: number | null = e.payload;
    // @ts-expect-error may be null
    const stamp: number = e.payload;
    return [payload, stamp];
  });
  await host.listen('click-through-changed', (e) => {
    const on: boolean = e.payload;
    // @ts-expect-error a boolean
    const text: string = e.payload;
    return [on, text];
  });
  await host.listen('quillet:focus', (e) => e.payload === true);
  // @ts-expect-error an unknown event
  await host.listen('task-changed', () => {});
  await host.emit('tasks-changed', Date.now());
  await host.emit('tasks-changed');
  // @ts-expect-error click-through's state is required
  await host.emit('click-through-changed');
  // @ts-expect-error a boolean, not text
  await host.emitTo('main', 'click-through-changed', 'off');
  return createHost;
}
