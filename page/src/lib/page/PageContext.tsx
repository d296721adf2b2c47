// What a view of this page works with: the host it talks to and the store it reads and writes
// through. Start-up provides them, so any view can be mounted on any host and store.
import { createContext, type ComponentChildren } from 'preact';
import { useContext } from 'preact/hooks';
import type { Host } from '../host/channel';
import type { TaskStore } from '../store/taskStore';

export interface PageScope {
  host: Host;
  store: TaskStore;
  /** Told of every subscription a view makes, so start-up can wait for them. */
  track(subscription: Promise<unknown>): void;
}

const PageContext = createContext<PageScope | null>(null);

export function PageProvider({ scope, children }: { scope: PageScope; children: ComponentChildren }) {
  return <PageContext.Provider value={scope}>{children}</PageContext.Provider>;
}

export function usePageScope(): PageScope {
  const scope = useContext(PageContext);
  // A view with no host would wait on calls nobody answers; failing at once names the mistake.
  if (!scope) throw new Error('a view of the page was mounted outside PageProvider');
  return scope;
}
