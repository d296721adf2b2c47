// The bench page's start: the driver is handed to the bench program, which calls it from outside
// once the page has told the host it is ready. Only the board window runs it.
import { host } from '../src/lib/host/pageHost';
import { windowLabel } from '../src/lib/host/windowLabel';
import '../src/styles/page.css';
import { type BoardBench, createBoardBench } from './boardBench';

declare global {
  interface Window {
    boardBench?: BoardBench;
  }
}

const startedAt = performance.timeOrigin + performance.now();
if (windowLabel() === 'main') window.boardBench = createBoardBench(host(), document.getElementById('root')!);
void host().announceReady(startedAt);
