interface HostGlobals {
  readonly label?: unknown;
}

declare global {
  interface Window {
    __QUILLET__?: HostGlobals;
  }
}

// The label of this page's window, defined by the host before any script of the page runs.
export function windowLabel(): string {
  const label = window.__QUILLET__?.label;
  return typeof label === 'string' ? label : '';
}
