import { describe, expect, it } from 'vitest';
import { drawnRows, type HistoryLayout, ROW_BLOCK } from '../../../src/features/board/historyWindow';

// Round numbers: heads 30, rows 40, gaps 10; a 400-high viewport reaches 400 above and below.
const layout: HistoryLayout = { start: 0, headHeight: 30, rowHeight: 40, gap: 10 };
const height = 400;

describe('rows drawn of the history', () => {
  it.each([
    { name: 'a long section at the top', counts: [1000], top: 0, ranges: [[0, 20]] },
    // Viewport 20000..20400, reach 19600..20800: rows 489..519 in blocks of 20.
    { name: 'deep inside a long section', counts: [1000], top: 20000, ranges: [[480, 520]] },
    { name: 'a short section wholly in reach', counts: [5], top: 0, ranges: [[0, 5]] },
    // The first section ends at 30 + 40000 + 10; the second's rows start at 40070. Reach: 40600..41800.
    { name: 'a section passed by, and the next one', counts: [1000, 1000], top: 41000, ranges: [[1000, 1000], [0, 60]] },
    { name: 'a section not reached yet', counts: [100, 1000], top: 0, ranges: [[0, 20], [0, 0]] },
    { name: 'the end of the last section', counts: [1000], top: 39640, ranges: [[980, 1000]] },
    { name: 'no sections', counts: [], top: 0, ranges: [] },
  ])('$name', ({ counts, top, ranges }) => {
    expect(drawnRows(counts, layout, { top, height }).map((r) => [r.first, r.end])).toEqual(ranges);
  });

  it('starts below whatever sits above the first section', () => {
    const shifted = { ...layout, start: 2000 };
    expect(drawnRows([1000], shifted, { top: 0, height })).toEqual([{ first: 0, end: 0 }]);
    expect(drawnRows([1000], shifted, { top: 2000, height })).toEqual([{ first: 0, end: 20 }]);
  });

  it('draws a bounded number of rows wherever the list is scrolled', () => {
    const counts = [2500, 2500, 2500, 2500];
    const total = counts.reduce((sum, n) => sum + 30 + n * 40 + 10, 0);
    // The viewport and its reach above and below, plus a block rounded at each end of a section.
    const bound = (3 * height) / 40 + 2 * ROW_BLOCK * 2;
    for (let top = 0; top < total; top += 997) {
      const drawn = drawnRows(counts, layout, { top, height }).reduce((sum, r) => sum + r.end - r.first, 0);
      expect(drawn).toBeLessThanOrEqual(bound);
      expect(drawn).toBeGreaterThan(0);
    }
  });

  it('reaches every row of every section when scrolled from the top to the end', () => {
    const counts = [3, 997, 0, 41, 1500];
    const total = counts.reduce((sum, n) => sum + 30 + n * 40 + 10, 0);
    const seen = counts.map((n) => new Array<boolean>(n).fill(false));
    for (let top = 0; top <= total; top += height) {
      drawnRows(counts, layout, { top, height }).forEach((range, s) => {
        for (let i = range.first; i < range.end; i++) seen[s][i] = true;
      });
    }
    expect(seen.map((rows) => rows.filter((drawn) => !drawn).length)).toEqual([0, 0, 0, 0, 0]);
  });

  it('draws every row seen in the viewport', () => {
    const counts = [700, 300];
    for (const top of [0, 123, 5000, 28040, 28100, 39000]) {
      const ranges = drawnRows(counts, layout, { top, height });
      let sectionTop = 0;
      counts.forEach((count, s) => {
        const rowsTop = sectionTop + 30;
        for (let i = 0; i < count; i++) {
          const rowTop = rowsTop + i * 40;
          const seen = rowTop + 40 > top && rowTop < top + height;
          if (seen) expect(i >= ranges[s].first && i < ranges[s].end, `section ${s} row ${i} at ${top}`).toBe(true);
        }
        sectionTop = rowsTop + count * 40 + 10;
      });
    }
  });
});
