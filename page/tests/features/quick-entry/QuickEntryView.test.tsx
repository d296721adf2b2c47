import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { QuickEntryView } from '../../../src/features/quick-entry/QuickEntryView';

afterEach(cleanup);

describe('QuickEntryView', () => {
  it('shows its placeholder text in a bar that moves the window', () => {
    const { container } = render(<QuickEntryView />);
    const input = container.querySelector<HTMLInputElement>('.entry-wrap[data-drag-region="true"] > .entry-input');
    expect(input?.placeholder).toBe('快速记一条…（回车保存，Esc 收起）');
  });
});
