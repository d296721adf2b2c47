// Follows the list's scrolling and size, and the history's laid-out heights, to tell which rows of
// each section to draw (see historyWindow).
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { DEFAULT_LAYOUT, drawnRows, type HistoryLayout, type RowRange, type Viewport } from './historyWindow';

// Rows measured for the row height; their median leaves out a row grown by the pointer over it.
const MEASURED_ROWS = 15;

function viewportOf(list: HTMLElement): Viewport {
  // A list not laid out yet has no height: take the window's until it has.
  return { top: list.scrollTop, height: list.clientHeight || window.innerHeight };
}

/** The history's heights as laid out, or null while nothing is laid out to measure. */
function measureLayout(list: HTMLElement): HistoryLayout | null {
  const section = list.querySelector<HTMLElement>('.hist-section');
  const head = section?.querySelector<HTMLElement>('.hist-head');
  const rows = [...list.querySelectorAll<HTMLElement>('.hist-section > .task-item')].slice(0, MEASURED_ROWS);
  if (!section || !head || rows.length === 0) return null;
  const heights = rows.map((row) => row.getBoundingClientRect().height).sort((a, b) => a - b);
  const rowHeight = heights[(heights.length - 1) >> 1];
  if (!(rowHeight > 0)) return null;
  const listTop = list.getBoundingClientRect().top + list.clientTop;
  return {
    start: section.getBoundingClientRect().top - listTop + list.scrollTop,
    headHeight: head.getBoundingClientRect().height,
    rowHeight,
    gap: parseFloat(getComputedStyle(section).marginBottom) || 0,
  };
}

const sameViewport = (a: Viewport, b: Viewport) => a.top === b.top && a.height === b.height;
const sameLayout = (a: HistoryLayout, b: HistoryLayout) =>
  a.start === b.start && a.headHeight === b.headHeight && a.rowHeight === b.rowHeight && a.gap === b.gap;
const sameRanges = (a: readonly RowRange[], b: readonly RowRange[]) =>
  a.length === b.length && a.every((range, i) => range.first === b[i].first && range.end === b[i].end);

/**
 * The rows to draw of sections holding `counts` rows in `list`, and the row height that the space
 * standing in for the others is measured in. While not `active` it follows nothing.
 */
export function useHistoryWindow(
  list: RefObject<HTMLElement>,
  counts: readonly number[],
  active: boolean,
): { ranges: RowRange[]; rowHeight: number } {
  // Scrolling moves the viewport every frame, but the rows drawn change only every block of rows:
  // the list is drawn again only then.
  const viewport = useRef<Viewport>({ top: 0, height: window.innerHeight });
  const [layout, setLayout] = useState<HistoryLayout>(DEFAULT_LAYOUT);
  const [, setDraws] = useState(0);
  const ranges = drawnRows(counts, layout, viewport.current);
  const drawn = useRef({ counts, layout, ranges });
  drawn.current = { counts, layout, ranges };

  const follow = () => {
    const element = list.current;
    if (!element) return;
    const now = viewportOf(element);
    if (sameViewport(now, viewport.current)) return;
    viewport.current = now;
    const { counts: shown, layout: laidOut, ranges: drawnNow } = drawn.current;
    if (!sameRanges(drawnRows(shown, laidOut, now), drawnNow)) setDraws((n) => n + 1);
  };

  // Browsers send scroll events once per frame at most, so each is taken as it comes.
  useEffect(() => {
    const element = list.current;
    if (!active || !element) return;
    element.addEventListener('scroll', follow, { passive: true });
    const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(follow) : undefined;
    resized?.observe(element);
    window.addEventListener('resize', follow);
    return () => {
      element.removeEventListener('scroll', follow);
      resized?.disconnect();
      window.removeEventListener('resize', follow);
    };
  }, [active]);

  // After each draw of other rows, before it is painted: the list may have been scrolled or
  // resized meanwhile (a tab switch keeps its scroll position), and the first rows drawn give the
  // true heights. Measuring forces a layout, so not on draws that change no row.
  const drawnKey = ranges.map((range) => `${range.first}-${range.end}`).join();
  useLayoutEffect(() => {
    const element = list.current;
    if (!active || !element) return;
    follow();
    const measured = measureLayout(element);
    if (measured && !sameLayout(measured, layout)) setLayout(measured);
  }, [active, counts, layout, drawnKey]);

  return { ranges, rowHeight: layout.rowHeight };
}
