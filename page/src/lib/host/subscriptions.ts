// Start-up waits on the views' first subscriptions before it tells the host the page is ready:
// the host holds events back until then, and an event sent before a listener exists is lost.

export interface SubscriptionTracker {
  track(subscription: Promise<unknown>): void;
  /** Resolves once every subscription tracked so far, and any tracked meanwhile, has settled. */
  settled(): Promise<void>;
}

export function createSubscriptionTracker(): SubscriptionTracker {
  const pending = new Set<Promise<unknown>>();
  return {
    track(subscription) {
      pending.add(subscription);
      // Left unhandled on purpose: a failed subscription still reaches the page's error overlay.
      void subscription.finally(() => pending.delete(subscription));
    },
    async settled() {
      while (pending.size > 0) await Promise.allSettled([...pending]);
    },
  };
}
