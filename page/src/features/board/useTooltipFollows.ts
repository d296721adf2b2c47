// WebKitGTK reads an element's title into the tooltip only when the pointer moves: a title that
// changes under a resting pointer (the button just clicked) left the old tooltip in place. A style
// pass in which the hovered element has no box makes the engine look again under the pointer, as
// after a real move; the box is back before anything is painted.
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

export function useTooltipFollows(element: RefObject<HTMLElement>, title: string | undefined): void {
  const shown = useRef(title);
  useLayoutEffect(() => {
    const el = element.current;
    if (shown.current === title) return;
    shown.current = title;
    if (!el || !el.matches(':hover')) return;
    const display = el.style.display;
    el.style.display = 'none';
    void el.getBoundingClientRect();
    el.style.display = display;
  }, [title]);
}
