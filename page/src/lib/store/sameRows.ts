// Keeps what a reload did not change, so that an unchanged list is the same array and an unchanged
// row the same object: the view then re-renders nothing for them.

function sameRow<Row extends object>(a: Row, b: Row): boolean {
  const keys = Object.keys(a) as (keyof Row)[];
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => a[key] === b[key]);
}

const idOf = (row: object): unknown => (row as { id?: unknown }).id;

/** `fresh`, with every row equal to the old row of the same id (rows without one: the last old
 * row without one) replaced by that old row. */
export function reuseRows<Row extends object>(old: readonly Row[], fresh: readonly Row[]): readonly Row[] {
  const byId = new Map<unknown, Row>();
  for (const row of old) byId.set(idOf(row), row);
  let changed = old.length !== fresh.length;
  const merged = fresh.map((row, index) => {
    const before = byId.get(idOf(row));
    const kept = before !== undefined && sameRow(before, row) ? before : row;
    if (kept !== old[index]) changed = true;
    return kept;
  });
  return changed ? merged : old;
}
