import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BoardView } from '../../../src/features/board/BoardView';
import { QuickEntryView } from '../../../src/features/quick-entry/QuickEntryView';
import { createHost } from '../../../src/lib/host/channel';
import { PageProvider } from '../../../src/lib/page/PageContext';
import { fakeTransport } from '../../support/fakeTransport';
import { storeWith } from '../../support/storeWith';

afterEach(cleanup);

const settle = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

describe('the page scope', () => {
  it.each([
    ['board', () => <BoardView />],
    ['quick entry', () => <QuickEntryView />],
  ])('a %s mounted outside a provider fails at once, naming the mistake', (_name, view) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      expect(() => render(view())).toThrow('a view of the page was mounted outside PageProvider');
    } finally {
      consoleError.mockRestore();
    }
  });

  it('gives each view the host and store of its own provider', async () => {
    const pages = ['a', 'b'].map((name) => {
      const added: string[] = [];
      const store = storeWith({
        getSetting: async (_key, fallback = '') => fallback,
        addTask: async (content) => void added.push(content),
      });
      const wire = fakeTransport();
      for (const cmd of ['event.emit', 'window.hide']) wire.whenCalled(cmd, (c) => wire.reply(c.id));
      const view = render(
        <PageProvider scope={{ host: createHost(wire.transport), store, track: () => {} }}>
          <QuickEntryView />
        </PageProvider>,
      );
      return { name, added, wire, input: view.container.querySelector<HTMLInputElement>('.entry-input')! };
    });

    const [a, b] = pages;
    fireEvent.input(b.input, { target: { value: 'for b' } });
    fireEvent.keyDown(b.input, { key: 'Enter' });
    await settle();

    expect(pages.map((p) => [p.name, p.added, p.wire.sent.map((c) => c.cmd)])).toEqual([
      ['a', [], []],
      ['b', ['for b'], ['event.emit', 'window.hide']],
    ]);
    expect(a.input.value).toBe('');
  });
});
