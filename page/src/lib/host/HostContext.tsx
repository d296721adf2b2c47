import { createContext, type ComponentChildren } from 'preact';
import { useContext } from 'preact/hooks';
import type { Host } from './channel';
import { host as pageHost } from './pageHost';

export interface HostScope {
  host: Host;
  /** Told of every subscription a view makes, so start-up can wait for them. */
  track(subscription: Promise<unknown>): void;
}

const HostContext = createContext<HostScope | null>(null);

export function HostProvider({ scope, children }: { scope: HostScope; children: ComponentChildren }) {
  return <HostContext.Provider value={scope}>{children}</HostContext.Provider>;
}

let pageScope: HostScope | undefined;

/** The host the views talk to: the provider's, or this page's own outside one. */
export function useHostScope(): HostScope {
  return useContext(HostContext) ?? (pageScope ??= { host: pageHost(), track: () => {} });
}

export function useHost(): Host {
  return useHostScope().host;
}
