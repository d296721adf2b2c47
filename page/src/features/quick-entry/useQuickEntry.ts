// One quick-entry model per view, with the keyboard focus kept in its input for the view's life.
import { type RefObject } from 'preact';
import { useLayoutEffect, useReducer, useState } from 'preact/hooks';
import { FOCUS_EVENT } from '../../lib/host/events';
import { useHostEvent } from '../../lib/host/useHostEvent';
import { usePageScope } from '../../lib/page/PageContext';
import { createQuickEntryModel, type QuickEntryModel, type QuickEntryState } from './quickEntryModel';

export function useQuickEntry(input: RefObject<HTMLInputElement>): { model: QuickEntryModel; state: QuickEntryState } {
  const { host, store } = usePageScope();
  const [model] = useState(() => createQuickEntryModel(store, host));
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useLayoutEffect(() => model.subscribe(() => redraw(undefined)), [model]);

  // The page loads while its window is still hidden: with the focus already in the input, the
  // first keys typed once the host shows the window land there.
  useLayoutEffect(() => input.current?.focus(), [input]);

  // The host tells the page once the window has the focus; a click elsewhere in the page may have
  // taken it from the input meanwhile. Losing the focus changes nothing.
  useHostEvent(FOCUS_EVENT, (e) => {
    if (e.payload === true) input.current?.focus();
  });

  return { model, state: model.state };
}
