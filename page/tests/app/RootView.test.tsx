import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { RootView } from '../../src/app/RootView';
import { createHost } from '../../src/lib/host/channel';
import { PageProvider } from '../../src/lib/page/PageContext';
import { fakeStore } from '../features/board/boardFixture';
import { fakeTransport } from '../support/fakeTransport';
import { storeWith } from '../support/storeWith';

afterEach(cleanup);

describe('RootView', () => {
  it.each([
    ['entry', '.entry-wrap'],
    ['main', '.shell'],
    ['', '.shell'],
    ['Entry', '.shell'],
  ])('label %j shows %s', (label, selector) => {
    const scope = { host: createHost(fakeTransport().transport), store: storeWith(fakeStore().store), track: () => {} };
    const { container } = render(
      <PageProvider scope={scope}>
        <RootView label={label} />
      </PageProvider>,
    );
    expect(container.querySelector(selector)).not.toBeNull();
    expect(container.querySelectorAll('.shell, .entry-wrap')).toHaveLength(1);
  });
});
