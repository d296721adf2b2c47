// The group chips scroll sideways under the plain wheel too, and say at which ends chips are hidden.
import type { RefObject } from 'preact';
import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';

export interface HiddenChips {
  before: boolean;
  after: boolean;
}

// Sub-pixel scroll positions would leave a cue up at the very end.
const SLACK = 1;
const LINE_PX = 16;

export function hiddenChips(el: HTMLElement): HiddenChips {
  const end = el.scrollWidth - el.clientWidth;
  return { before: el.scrollLeft > SLACK, after: el.scrollLeft < end - SLACK };
}

/** A vertical wheel turn as sideways pixels, or 0 when the turn is sideways already. */
export function sidewaysDelta(e: WheelEvent, pageWidth: number): number {
  if (Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return 0;
  const unit = e.deltaMode === 1 ? LINE_PX : e.deltaMode === 2 ? pageWidth : 1;
  return e.deltaY * unit;
}

export function useChipScroll(scroller: RefObject<HTMLElement>, contentKey: unknown) {
  const [hidden, setHidden] = useState<HiddenChips>({ before: false, after: false });

  const measure = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    const next = hiddenChips(el);
    setHidden((was) => (was.before === next.before && was.after === next.after ? was : next));
  }, [scroller]);

  // Chips come and go, names change, the window is resized: each can hide or show chips. The first
  // look is the observer's, after the frame's own layout: measuring as the board mounts forced a
  // layout of the whole page before the first frame.
  const mounted = useRef(false);
  useLayoutEffect(() => {
    if (mounted.current) measure();
    mounted.current = true;
  }, [measure, contentKey]);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(measure);
    watch.observe(el);
    return () => watch.disconnect();
  }, [scroller, measure]);

  const onWheel = useCallback(
    (e: WheelEvent) => {
      const el = scroller.current;
      if (!el || el.scrollWidth <= el.clientWidth) return;
      const delta = sidewaysDelta(e, el.clientWidth);
      if (delta === 0) return;
      e.preventDefault();
      el.scrollLeft += delta;
      measure();
    },
    [scroller, measure],
  );

  return { hidden, onWheel, onScroll: measure };
}
