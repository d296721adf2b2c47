// The completion day of a history row: read from what the store writes (ISO text in UTC) and from
// local text without a zone, in the local time zone; anything else names no day.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dayLabel, localDay, parseCompletion } from '../../../src/features/board/completedDay';

// A zone far from UTC, so that a day read off the UTC text is caught.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Shanghai';
});
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe('the moment a task was completed', () => {
  it.each([
    // As the store writes it: UTC, turned into local time (UTC+8).
    { stamp: '2026-12-11T17:30:00.000Z', day: '2026-12-12', time: '01:30' },
    { stamp: '2026-12-11T08:05:09.123Z', day: '2026-12-11', time: '16:05' },
    { stamp: '2025-12-31T16:00:00Z', day: '2026-01-01', time: '00:00' },
    { stamp: '2026-03-01T00:30:00+09:00', day: '2026-02-28', time: '23:30' },
    { stamp: '2026-03-01T00:30-0130', day: '2026-03-01', time: '10:00' },
    // Local text without a zone is taken as written.
    { stamp: '2026-12-11 23:59:59', day: '2026-12-11', time: '23:59' },
    { stamp: '2026-12-11T07:00', day: '2026-12-11', time: '07:00' },
    { stamp: '2024-02-29', day: '2024-02-29', time: '' },
  ])('$stamp is $day $time', ({ stamp, day, time }) => {
    expect(parseCompletion(stamp)).toEqual({ day, time });
  });

  it.each([
    null,
    undefined,
    '',
    'yesterday',
    '2026-13-01 08:00:00',
    '2026-02-29 08:00:00',
    '2026-04-31T08:00:00Z',
    '2026-12-11 24:00:00',
    '2026-12-11 08:60:00',
    '2026-12-11T08:00:00+25:00',
    '2026-12-11 08:00:00 trailing',
    ' 2026-12-11',
    '26-12-11',
    '2026-1-5',
    '1734000000',
  ])('%j names no day', (stamp) => {
    expect(parseCompletion(stamp)).toBeNull();
  });

  it('tells the local day of a date', () => {
    expect(localDay(new Date(Date.UTC(2026, 11, 12, 16, 0)))).toBe('2026-12-13');
    expect(localDay(new Date(Date.UTC(2026, 11, 12, 15, 59)))).toBe('2026-12-12');
  });
});

describe('the label of a day', () => {
  it.each([
    { day: '2026-12-13', today: '2026-12-13', label: '今天' },
    { day: '2026-12-12', today: '2026-12-13', label: '12-12' },
    { day: '2026-01-02', today: '2026-12-13', label: '01-02' },
    { day: '2025-12-31', today: '2026-01-01', label: '2025-12-31' },
    { day: '2027-01-01', today: '2026-12-31', label: '2027-01-01' },
  ])('$day on $today reads $label', ({ day, today, label }) => {
    expect(dayLabel(day, today)).toBe(label);
  });
});
