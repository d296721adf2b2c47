import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { RootView } from '../../src/app/RootView';

afterEach(cleanup);

describe('RootView', () => {
  it.each([
    ['entry', '.entry-wrap'],
    ['main', '.shell'],
    ['', '.shell'],
    ['Entry', '.shell'],
  ])('label %j shows %s', (label, selector) => {
    const { container } = render(<RootView label={label} />);
    expect(container.querySelector(selector)).not.toBeNull();
    expect(container.querySelectorAll('.shell, .entry-wrap')).toHaveLength(1);
  });
});
