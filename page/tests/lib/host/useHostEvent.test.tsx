import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { createHost } from '../../../src/lib/host/channel';
import { useHostEvent } from '../../../src/lib/host/useHostEvent';
import { PageProvider } from '../../../src/lib/page/PageContext';
import { fakeTransport } from '../../support/fakeTransport';
import { storeWith } from '../../support/storeWith';

afterEach(cleanup);

function Counter({ seen, tag }: { seen: string[]; tag: string }) {
  useHostEvent('tasks-changed', (e) => seen.push(`${tag}:${e.payload}`));
  return null;
}

describe('useHostEvent', () => {
  it('hears events while shown, with the latest handler, and stops once the view goes', async () => {
    const fake = fakeTransport();
    const host = createHost(fake.transport);
    const tracked: Promise<unknown>[] = [];
    const scope = { host, store: storeWith({}), track: (p: Promise<unknown>) => void tracked.push(p) };
    const seen: string[] = [];
    const view = render(
      <PageProvider scope={scope}>
        <Counter seen={seen} tag="a" />
      </PageProvider>,
    );
    expect(tracked).toHaveLength(1);
    await Promise.all(tracked);

    fake.event('tasks-changed', 1);
    view.rerender(
      <PageProvider scope={scope}>
        <Counter seen={seen} tag="b" />
      </PageProvider>,
    );
    fake.event('tasks-changed', 2);
    fake.event('click-through-changed', false);
    view.unmount();
    fake.event('tasks-changed', 3);

    // One subscription for the view's whole life, not one per render.
    expect(tracked).toHaveLength(1);
    expect(seen).toEqual(['a:1', 'b:2']);
  });

  it('a view gone before its subscription is made never hears an event', async () => {
    const fake = fakeTransport();
    const host = createHost(fake.transport);
    const tracked: Promise<unknown>[] = [];
    const seen: string[] = [];
    const view = render(
      <PageProvider scope={{ host, store: storeWith({}), track: (p) => void tracked.push(p) }}>
        <Counter seen={seen} tag="a" />
      </PageProvider>,
    );
    view.unmount();
    await Promise.all(tracked);

    fake.event('tasks-changed', 1);

    expect(seen).toEqual([]);
  });
});
