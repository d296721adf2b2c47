import { host } from '../lib/host/pageHost';
import { windowLabel } from '../lib/host/windowLabel';
import { RootView } from './RootView';
import { startPage } from './startPage';
import '../styles/page.css';

// When this page's script started, on the wall clock, for the start-up trace.
const startedAt = performance.timeOrigin + performance.now();

void startPage({
  host: host(),
  document,
  root: document.getElementById('root')!,
  view: <RootView label={windowLabel()} />,
  startedAt,
});
