// The first time today's list fills, the rows that can be on screen are drawn and painted first and
// the rest as the next frame begins: building and laying out hundreds of rows below the fold kept
// the whole list blank until they were done. Every later reload draws all rows at once, so no row
// that has been shown, or has the focus, ever leaves the page for a frame.
import { useEffect, useReducer, useRef } from 'preact/hooks';

// No row is shorter: a screenful counted in it fills the list whatever the window's height.
const SHORTEST_ROW_PX = 24;

/** How many rows can be on a screen `height` px high, at most. */
export function screenfulOfRows(height: number): number {
  return Math.ceil(height / SHORTEST_ROW_PX);
}

/** How many of the list's `count` rows to draw now. */
export function useFirstScreenful(count: number): number {
  const filled = useRef(false);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const screenful = screenfulOfRows(window.innerHeight);
  const holding = !filled.current && count > screenful;
  if (count > 0 && !holding) filled.current = true;
  // Effects run once the first rows are painted; the rest waits for the next frame, so building
  // it holds up neither that paint nor the answers the page is waiting on.
  useEffect(() => {
    if (!holding) return;
    const frame = requestAnimationFrame(() => {
      filled.current = true;
      redraw(undefined);
    });
    return () => cancelAnimationFrame(frame);
  }, [holding]);
  return holding ? screenful : count;
}
