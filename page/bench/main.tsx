// The bench page's start: the driver is handed to the bench program, which calls it from outside
// once the page has told the host it is ready. Only the board window runs it.
import { createHost } from '../src/lib/host/channel';
import { windowTransport } from '../src/lib/host/transport';
import { windowLabel } from '../src/lib/host/windowLabel';
import { createStore } from '../src/lib/store/taskStore';
import '../src/styles/page.css';
import { type BoardBench, createBoardBench } from './boardBench';
import { countTraffic } from './traffic';

declare global {
  interface Window {
    boardBench?: BoardBench;
  }
}

const startedAt = performance.timeOrigin + performance.now();
const host = createHost(windowTransport());
if (windowLabel() === 'main') {
  const traffic = countTraffic(host);
  window.boardBench = createBoardBench(host, createStore({ invoke: traffic.invoke }), traffic, document.getElementById('root')!);
}
void host.announceReady(startedAt);
