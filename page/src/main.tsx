import { render } from 'preact';
import { announceReady } from './host/ready';
import { windowLabel } from './host/label';
import { RootView } from './views/RootView';
import './styles.css';

announceReady();
render(<RootView label={windowLabel()} />, document.getElementById('root')!);
