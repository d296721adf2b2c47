import { useLayoutEffect, useRef } from 'preact/hooks';
import type { EventHandler, EventName, Unlisten } from './events';
import { usePageScope } from '../page/PageContext';

/** Calls `handler` with each event of that name while the calling view is shown. */
export function useHostEvent<E extends EventName>(event: E, handler: EventHandler<E>): void {
  const { host, track } = usePageScope();
  const latest = useRef(handler);
  latest.current = handler;

  // A layout effect runs within render() itself, so the subscription is made, and tracked, before
  // start-up waits for the view's subscriptions.
  useLayoutEffect(() => {
    let gone = false;
    let unlisten: Unlisten | undefined;
    const subscription = host.listen(event, (e) => latest.current(e)).then((cancel) => {
      if (gone) cancel();
      else unlisten = cancel;
    });
    track(subscription);
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [host, track, event]);
}
