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

  it('quick entry shows its placeholder text', () => {
    const { container } = render(<RootView label="entry" />);
    const input = container.querySelector<HTMLInputElement>('.entry-input');
    expect(input?.placeholder).toBe('快速记一条…（回车保存，Esc 收起）');
  });
});
