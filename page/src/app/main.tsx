import { createHost } from '../lib/host/channel';
import { windowTransport } from '../lib/host/transport';
import { windowLabel } from '../lib/host/windowLabel';
import { createStore } from '../lib/store/taskStore';
import { RootView } from './RootView';
import { startPage } from './startPage';
import '../styles/page.css';

// When this page's script started, on the wall clock, for the start-up trace.
const startedAt = performance.timeOrigin + performance.now();

// The page's one channel to its host, and the one store over it: the views get both from here.
const host = createHost(windowTransport());

void startPage({
  host,
  store: createStore({ invoke: host.invoke }),
  document,
  root: document.getElementById('root')!,
  view: <RootView label={windowLabel()} />,
  startedAt,
});
