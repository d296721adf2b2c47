import { render, type ComponentChild } from 'preact';
import type { Host } from '../lib/host/channel';
import { installDragRegions } from '../lib/host/dragRegions';
import { HostProvider } from '../lib/host/HostContext';
import { createSubscriptionTracker } from '../lib/host/subscriptions';
import { installErrorOverlay } from '../lib/overlay/errorOverlay';

export interface PageStart {
  host: Host;
  document: Document;
  root: Element;
  view: ComponentChild;
  /** When the page's script started, on the wall clock, for the host's start-up trace. */
  startedAt: number;
}

// The host holds its events for this page until ready; sending ready only once the view listens
// means none of them can arrive before anything hears it.
export async function startPage({ host, document, root, view, startedAt }: PageStart): Promise<void> {
  // First of all, so that a failure anywhere after it, in drawing the view too, is shown.
  const win = document.defaultView;
  if (win) installErrorOverlay(win);
  installDragRegions(document, host);
  const subscriptions = createSubscriptionTracker();
  render(<HostProvider scope={{ host, track: subscriptions.track }}>{view}</HostProvider>, root);
  await subscriptions.settled();
  await host.announceReady(startedAt);
}
