import { createHost, type Host } from './channel';
import { windowTransport } from './transport';

let shared: Host | undefined;

// The host of this page, created on first use.
export function host(): Host {
  shared ??= createHost(windowTransport());
  return shared;
}
