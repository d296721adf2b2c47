// Today's local date, kept current: the history's "今天" moves on at midnight even while nothing
// else is drawn again. Checked each minute, so a resume from suspend is caught as well.
import { useEffect, useState } from 'preact/hooks';
import { localDay } from './completedDay';

const CHECK_MS = 60_000;

export function useToday(): string {
  const [today, setToday] = useState(() => localDay(new Date()));
  useEffect(() => {
    const timer = setInterval(() => setToday(localDay(new Date())), CHECK_MS);
    return () => clearInterval(timer);
  }, []);
  return today;
}
