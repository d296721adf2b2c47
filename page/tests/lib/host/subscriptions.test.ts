import { describe, expect, it } from 'vitest';
import { createSubscriptionTracker } from '../../../src/lib/host/subscriptions';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: Error) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('subscription tracker', () => {
  it('settles at once with nothing tracked', async () => {
    await expect(createSubscriptionTracker().settled()).resolves.toBeUndefined();
  });

  it('waits for every subscription, including one tracked while it waits', async () => {
    const tracker = createSubscriptionTracker();
    const first = deferred();
    const late = deferred();
    tracker.track(first.promise);
    let done = false;
    void tracker.settled().then(() => (done = true));

    first.promise.then(() => tracker.track(late.promise));
    first.resolve();
    await tick();
    expect(done).toBe(false);

    late.resolve();
    await tick();
    expect(done).toBe(true);
  });

  it('a failed subscription does not hold start-up back, and its failure stays unhandled', async () => {
    const tracker = createSubscriptionTracker();
    const failing = deferred();
    const unhandled: unknown[] = [];
    const record = (reason: unknown) => unhandled.push(reason);
    process.on('unhandledRejection', record);
    try {
      tracker.track(failing.promise);
      failing.reject(new Error('no listener'));
      await tracker.settled();
      await tick();
      expect(unhandled).toEqual([new Error('no listener')]);
    } finally {
      process.off('unhandledRejection', record);
    }
  });
});
