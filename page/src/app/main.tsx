import { render } from 'preact';
import { host, installDragRegions, windowLabel } from '../lib/host/channel';
import { RootView } from './RootView';
import '../styles/page.css';

// When this page's script started, on the wall clock, for the start-up trace.
const startedAt = performance.timeOrigin + performance.now();

void host().announceReady(startedAt);
installDragRegions(document, host());
render(<RootView label={windowLabel()} />, document.getElementById('root')!);
