import { afterEach, describe, expect, it, vi } from 'vitest';
import { installDragRegions } from '../../../src/lib/host/dragRegions';

describe('drag regions', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it.each([
    { name: 'first press on the region', button: 0, onChild: false, detail: 1, call: 'window.start_dragging' },
    { name: 'second press on the region', button: 0, onChild: false, detail: 2, call: 'window.toggle_maximize' },
    { name: 'third press', button: 0, onChild: false, detail: 3, call: null },
    { name: 'press on a child', button: 0, onChild: true, detail: 1, call: null },
    { name: 'right button', button: 2, onChild: false, detail: 1, call: null },
  ])('$name', ({ button, onChild, detail, call }) => {
    document.body.innerHTML = '<div id="bar" data-drag-region="true"><input id="child"></div><div id="plain"></div>';
    const invoke = vi.fn(() => Promise.resolve(null));
    installDragRegions(document, { invoke } as never);
    const target = document.getElementById(onChild ? 'child' : 'bar')!;
    const event = new MouseEvent('mousedown', { button, detail, bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    expect(invoke.mock.calls).toEqual(call ? [[call]] : []);
    expect(event.defaultPrevented).toBe(call !== null);
  });

  it('a region marked other than "true" does not move the window', () => {
    document.body.innerHTML = '<div id="bar" data-drag-region="false"></div>';
    const invoke = vi.fn();
    installDragRegions(document, { invoke } as never);
    document.getElementById('bar')!.dispatchEvent(new MouseEvent('mousedown', { button: 0, detail: 1, bubbles: true }));
    expect(invoke).not.toHaveBeenCalled();
  });
});
