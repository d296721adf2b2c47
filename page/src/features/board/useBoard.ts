// One board model per view, wired to the host's events and the minute timer for the view's life.
import { useEffect, useLayoutEffect, useReducer, useState } from 'preact/hooks';
import { useHostEvent } from '../../lib/host/useHostEvent';
import { usePageScope } from '../../lib/page/PageContext';
import { LAST_GROUP_KEY } from '../../lib/store/settingKeys';
import { type BoardModel, createBoardModel } from './boardModel';
import type { BoardState } from './boardState';

export const REFRESH_INTERVAL_MS = 60000;

// Failures are deliberately left unhandled: an action's rejected promise is what reaches the
// page's error overlay, so nothing here awaits or catches.
export function useBoard(): { model: BoardModel; state: BoardState } {
  const { host, store } = usePageScope();
  const [model] = useState(() => {
    const created = createBoardModel(store, { invoke: host.invoke });
    // Started as the board first renders, before the rest of it is drawn and laid out: the first
    // read is with the host meanwhile. Its answers come after the listener below is in place.
    void created.refresh(true);
    return created;
  });
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useLayoutEffect(() => {
    const unsubscribe = model.subscribe(() => redraw(undefined));
    return () => void unsubscribe();
  }, [model]);

  useHostEvent('tasks-changed', () => void model.refresh(false));
  useHostEvent('click-through-changed', (e) => model.clickThroughChanged(e.payload));

  useEffect(() => {
    const timer = setInterval(() => void model.refresh(true), REFRESH_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [model]);

  // The quick entry files its tasks into the group selected here. Written as the render is
  // committed, not after its paint: on opening, a write sent after the first paint met the
  // roll-over's writes and the database made one of them wait.
  const { selectedGroupId } = model.state;
  useLayoutEffect(() => {
    void store.setSetting(LAST_GROUP_KEY, selectedGroupId === null ? '' : String(selectedGroupId));
  }, [store, selectedGroupId]);

  return { model, state: model.state };
}
