import type { Host } from './channel';

// A left press on an element marked data-drag-region="true" itself (not a child) moves the window;
// the second press of a double click toggles maximised and restored.
export function installDragRegions(root: Document, host: Pick<Host, 'invoke'>): void {
  root.addEventListener('mousedown', (event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || target.getAttribute('data-drag-region') !== 'true') return;
    if (event.detail !== 1 && event.detail !== 2) return;
    event.preventDefault();
    void host.invoke(event.detail === 1 ? 'window.start_dragging' : 'window.toggle_maximize');
  });
}
