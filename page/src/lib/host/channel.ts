// The page's one channel to the host. Every call is asynchronous and rejects with the host's
// error text; events arrive on the same transport and go to the listeners of their name.
import type { CommandArgs, CommandName, CommandResult, InvokeArgs, WindowLabel } from './commands';
import { FOCUS_EVENT, type EmittedEvent, type EventHandler, type EventName, type HostEvents, type Unlisten } from './events';
import type { Transport } from './transport';

interface Reply {
  quillet: 'reply';
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface IncomingEvent {
  quillet: 'event';
  event: EventName;
  payload: never;
}

/** The payload after the event's name: optional, and null when left out, where null is allowed. */
type PayloadArgs<E extends EmittedEvent> = null extends HostEvents[E] ? [payload?: HostEvents[E]] : [payload: HostEvents[E]];

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export function createHost(transport: Transport) {
  let nextId = 1;
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  const listeners = new Map<string, Set<(event: IncomingEvent) => void>>();

  transport.subscribe((message) => {
    if (!isObject(message)) return;
    if (message.quillet === 'reply') {
      const reply = message as unknown as Reply;
      const call = pending.get(reply.id);
      if (!call) return;
      pending.delete(reply.id);
      if (reply.ok) call.resolve(reply.value);
      else call.reject(new Error(String(reply.error)));
    } else if (message.quillet === 'event') {
      const { event, payload } = message as unknown as IncomingEvent;
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ quillet: 'event', event, payload });
    }
  });

  function invoke<C extends CommandName>(cmd: C, ...[args]: InvokeArgs<C>): Promise<CommandResult<C>> {
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      transport.send({ quillet: 'call', id, cmd, args: args ?? {} });
    });
  }

  /** Resolves once the handler is in place: from then on it sees every event of that name. */
  function listen<E extends EventName>(event: E, handler: EventHandler<E>): Promise<Unlisten> {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = ({ payload }: IncomingEvent) => handler({ event, payload });
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
    });
  }

  function emit<E extends EmittedEvent>(event: E, ...[payload]: PayloadArgs<E>): Promise<null> {
    return invoke('event.emit', { event, payload: payload ?? null } as CommandArgs<'event.emit'>);
  }

  function emitTo<E extends EmittedEvent>(label: WindowLabel, event: E, ...[payload]: PayloadArgs<E>): Promise<null> {
    return invoke('event.emit_to', { label, event, payload: payload ?? null } as CommandArgs<'event.emit_to'>);
  }

  return {
    invoke,
    listen,
    emit,
    emitTo,
    hideWindow: () => invoke('window.hide'),
    onFocusChanged: (handler: (focused: boolean) => void) =>
      listen(FOCUS_EVENT, (e) => handler(e.payload === true)),
    announceReady: (startedAt: number) => invoke('page.ready', { startedAt }),
  };
}

export type Host = ReturnType<typeof createHost>;
