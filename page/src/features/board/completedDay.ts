// The day a task was completed, as the history shows it. The page stores the moment as ISO text in
// UTC; rows written elsewhere may carry local time without a zone. Anything else shows no day
// rather than a wrong one.

export interface Completion {
  /** Local calendar day, 'YYYY-MM-DD'. */
  day: string;
  /** Local time of day, 'HH:MM'. */
  time: string;
}

const ZONED = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?(Z|([+-])(\d{2}):?(\d{2}))$/;
const LOCAL = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?)?$/;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** 'YYYY-MM-DD' of `date` in local time. */
export function localDay(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function validParts(y: number, mo: number, d: number, h: number, mi: number, s: number): boolean {
  const daysInMonth = new Date(Date.UTC(y, mo, 0)).getUTCDate();
  return mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth && h <= 23 && mi <= 59 && s <= 59;
}

/** When `stamp` says a task was completed, in local time, or null when it names no moment. */
export function parseCompletion(stamp: string | null | undefined): Completion | null {
  if (typeof stamp !== 'string') return null;
  const zoned = ZONED.exec(stamp);
  if (zoned) {
    const [y, mo, d, h, mi] = zoned.slice(1, 6).map(Number);
    const s = Number(zoned[6] ?? 0);
    const offH = Number(zoned[9] ?? 0);
    const offM = Number(zoned[10] ?? 0);
    if (!validParts(y, mo, d, h, mi, s) || offH > 23 || offM > 59) return null;
    const offset = (zoned[8] === '-' ? -1 : 1) * (offH * 60 + offM);
    const at = new Date(Date.UTC(y, mo - 1, d, h, mi, s) - offset * 60_000);
    return { day: localDay(at), time: `${pad(at.getHours())}:${pad(at.getMinutes())}` };
  }
  const local = LOCAL.exec(stamp);
  if (!local) return null;
  const [y, mo, d] = local.slice(1, 4).map(Number);
  const h = Number(local[4] ?? 0);
  const mi = Number(local[5] ?? 0);
  if (!validParts(y, mo, d, h, mi, Number(local[6] ?? 0))) return null;
  return { day: stamp.slice(0, 10), time: local[4] === undefined ? '' : `${local[4]}:${local[5]}` };
}

/** "今天" for `today`, "MM-DD" within today's year, else the whole "YYYY-MM-DD". */
export function dayLabel(day: string, today: string): string {
  if (day === today) return '今天';
  return day.slice(0, 4) === today.slice(0, 4) ? day.slice(5) : day;
}
