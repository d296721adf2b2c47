import { render, type ComponentChild } from 'preact';
import type { Host } from '../lib/host/channel';
import { installDragRegions } from '../lib/host/dragRegions';
import { createSubscriptionTracker } from '../lib/host/subscriptions';
import { installErrorOverlay } from '../lib/overlay/errorOverlay';
import { PageProvider } from '../lib/page/PageContext';
import type { TaskStore } from '../lib/store/taskStore';

export interface PageStart {
  host: Host;
  store: TaskStore;
  document: Document;
  root: Element;
  view: ComponentChild;
  /** When the page's script started, on the wall clock, for the host's start-up trace. */
  startedAt: number;
}

// The host holds its events for this page until ready; sending ready only once the view listens
// means none of them can arrive before anything hears it.
export async function startPage({ host, store, document, root, view, startedAt }: PageStart): Promise<void> {
  // First of all, so that a failure anywhere after it, in drawing the view too, is shown.
  const win = document.defaultView;
  if (win) installErrorOverlay(win);
  installDragRegions(document, host);
  const subscriptions = createSubscriptionTracker();
  render(<PageProvider scope={{ host, store, track: subscriptions.track }}>{view}</PageProvider>, root);
  await subscriptions.settled();
  await host.announceReady(startedAt);
}
