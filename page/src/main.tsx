import { render } from 'preact';
import { host, installDragRegions, windowLabel } from './host';
import { RootView } from './views/RootView';
import './styles.css';

void host().announceReady();
installDragRegions(document, host());
render(<RootView label={windowLabel()} />, document.getElementById('root')!);
