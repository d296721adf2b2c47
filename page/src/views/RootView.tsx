import { BoardView } from './BoardView';
import { QuickEntryView } from './QuickEntryView';

export function RootView({ label }: { label: string }) {
  return label === 'entry' ? <QuickEntryView /> : <BoardView />;
}
