// Which rows of the history to draw. The history can hold thousands of completed tasks; drawing
// them all makes opening the tab and every reload on it slow. Only the rows within reach of the
// visible part of the list are drawn; the others are stood in for by blank space of their height,
// so the list scrolls as if every row were there and each row is drawn once it comes near.

/** How the history lays out: sections stack, each a head, rows of one height, then a gap. */
export interface HistoryLayout {
  /** From the list's content top to the first section. */
  start: number;
  headHeight: number;
  rowHeight: number;
  /** Below each section. */
  gap: number;
}

/** The visible part of the list, in its content's coordinates. */
export interface Viewport {
  top: number;
  height: number;
}

/** Rows [first, end) of a section. */
export interface RowRange {
  first: number;
  end: number;
}

/** Until the page has laid out a history: close to what the style sheet gives. */
export const DEFAULT_LAYOUT: HistoryLayout = { start: 0, headHeight: 28, rowHeight: 34, gap: 6 };

/** Ranges move in whole blocks, so scrolling draws a section again only every so many rows. */
export const ROW_BLOCK = 20;

const clamp = (n: number, low: number, high: number) => Math.min(Math.max(n, low), high);

/** The rows of each section (given by its number of rows) to draw: a viewport's worth above and below what is seen. */
export function drawnRows(counts: readonly number[], layout: HistoryLayout, viewport: Viewport): RowRange[] {
  const row = Math.max(layout.rowHeight, 1);
  const reach = Math.max(viewport.height, row);
  const from = viewport.top - reach;
  const to = viewport.top + viewport.height + reach;
  let top = layout.start;
  return counts.map((count) => {
    const rowsTop = top + layout.headHeight;
    top = rowsTop + count * row + layout.gap;
    const first = clamp(Math.floor((from - rowsTop) / row / ROW_BLOCK) * ROW_BLOCK, 0, count);
    const end = clamp(Math.ceil((to - rowsTop) / row / ROW_BLOCK) * ROW_BLOCK, first, count);
    return { first, end };
  });
}
