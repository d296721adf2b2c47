const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The local calendar day of `date` as YYYY-MM-DD (local, not UTC: the user's day). */
export function dayString(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
