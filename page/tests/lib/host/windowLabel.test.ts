import { afterEach, describe, expect, it } from 'vitest';
import { windowLabel } from '../../../src/lib/host/windowLabel';

describe('windowLabel', () => {
  afterEach(() => {
    delete window.__QUILLET__;
  });

  it('reads the label the host defined', () => {
    window.__QUILLET__ = Object.freeze({ label: 'entry' });
    expect(windowLabel()).toBe('entry');
  });

  it.each([[undefined], [{}], [{ label: 42 }]])('is empty without a text label (%j)', (globals) => {
    if (globals !== undefined) window.__QUILLET__ = globals;
    expect(windowLabel()).toBe('');
  });
});
