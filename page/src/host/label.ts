// The host defines `window.__QUILLET__` by a user script that runs at document start, so the
// label is there before this module's first statement.
interface HostGlobals {
  readonly label?: unknown;
}

declare global {
  interface Window {
    __QUILLET__?: HostGlobals;
  }
}

export type WindowLabel = string;

export function windowLabel(): WindowLabel {
  const label = window.__QUILLET__?.label;
  return typeof label === 'string' ? label : '';
}
