// Every event that reaches the page, with its payload. `listen` and `emit` are typed by this map.

/** The event the host sends when this page's window gains (true) or loses (false) the focus. */
export const FOCUS_EVENT = 'quillet:focus';

export interface HostEvents {
  /** The task lists changed: the saver's clock in milliseconds, or null from the host. */
  'tasks-changed': number | null;
  /** Click-through's new state. */
  'click-through-changed': boolean;
  [FOCUS_EVENT]: boolean;
}

export type EventName = keyof HostEvents;

/** Events a page may send; the focus event is the host's alone. */
export type EmittedEvent = Exclude<EventName, typeof FOCUS_EVENT>;

export interface HostEvent<E extends EventName> {
  event: E;
  payload: HostEvents[E];
}

export type EventHandler<E extends EventName> = (event: HostEvent<E>) => void;

export type Unlisten = () => void;
