import { BoardView } from '../features/board/BoardView';
import { QuickEntryView } from '../features/quick-entry/QuickEntryView';

export function RootView({ label }: { label: string }) {
  return label === 'entry' ? <QuickEntryView /> : <BoardView />;
}
