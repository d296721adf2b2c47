// The page's one channel to the host. Calls go by window.postMessage to a bridge script that the
// host runs in a world of its own for this page alone; its replies and the host's events come
// back the same way. Every call is asynchronous and rejects with the host's error text.

export type EventHandler<T = unknown> = (event: { event: string; payload: T }) => void;

// How messages leave and arrive; tests put a fake host behind it.
export interface Transport {
  send(message: unknown): void;
  subscribe(receive: (message: unknown) => void): void;
}

interface HostGlobals {
  readonly label?: unknown;
}

declare global {
  interface Window {
    __QUILLET__?: HostGlobals;
  }
}

// The event the host sends when this page's window gains or loses the keyboard focus.
const FOCUS_EVENT = 'quillet:focus';

export function windowTransport(win: Window = window): Transport {
  const origin = win.location.origin;
  const target = origin === 'null' ? '*' : origin;
  return {
    send: (message) => win.postMessage(message, target),
    subscribe: (receive) =>
      win.addEventListener('message', (event: MessageEvent) => {
        // Frames and other windows may post here too; only this window speaks for the host.
        if (event.source !== win || event.origin !== origin) return;
        receive(event.data);
      }),
  };
}

interface Reply {
  quillet: 'reply';
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface HostEvent {
  quillet: 'event';
  event: string;
  payload: unknown;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export function createHost(transport: Transport) {
  let nextId = 1;
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  const listeners = new Map<string, Set<EventHandler>>();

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
      const { event, payload } = message as unknown as HostEvent;
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
    }
  });

  function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const id = nextId++;
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      transport.send({ quillet: 'call', id, cmd, args });
    });
  }

  function listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = handler as EventHandler;
    set.add(entry);
    return () => {
      set!.delete(entry);
    };
  }

  return {
    invoke,
    listen,
    emit: (event: string, payload?: unknown) =>
      invoke<null>('event.emit', { event, payload: payload ?? null }),
    emitTo: (label: string, event: string, payload?: unknown) =>
      invoke<null>('event.emit_to', { label, event, payload: payload ?? null }),
    hideWindow: () => invoke<null>('window.hide'),
    onFocusChanged: (handler: (focused: boolean) => void) =>
      listen<boolean>(FOCUS_EVENT, (e) => handler(e.payload === true)),
    announceReady: (startedAt: number) => invoke<null>('page.ready', { startedAt }),
  };
}

export type Host = ReturnType<typeof createHost>;

// A left press on an element marked data-drag-region="true" itself (not a child) moves the window;
// the second press of a double click toggles maximised and restored.
export function installDragRegions(root: Document, host: Pick<Host, 'invoke'>): void {
  root.addEventListener('mousedown', (event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || target.getAttribute('data-drag-region') !== 'true') return;
    if (event.detail !== 1 && event.detail !== 2) return;
    event.preventDefault();
    void host.invoke(event.detail === 1 ? 'window.start_dragging' : 'window.toggle_maximize');
  });
}

// The label of this page's window, defined by the host before any script of the page runs.
export function windowLabel(): string {
  const label = window.__QUILLET__?.label;
  return typeof label === 'string' ? label : '';
}

let shared: Host | undefined;

// The host of this page, created on first use.
export function host(): Host {
  shared ??= createHost(windowTransport());
  return shared;
}
