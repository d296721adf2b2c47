// The quick-entry window's view: one line that files a task into the board's selected group.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { DOCKED_ATTRIBUTE } from '../../lib/overlay/errorOverlay';
import { useQuickEntry } from './useQuickEntry';

export function QuickEntryView() {
  const input = useRef<HTMLInputElement>(null);
  const { model, state } = useQuickEntry(input);
  useDockedOverlay();
  return (
    <div class="entry-wrap" data-drag-region="true">
      <input
        ref={input}
        class="entry-input"
        value={state.entryText}
        placeholder="快速记一条…（回车保存，Esc 收起）"
        onInput={(e) => model.setEntryText(e.currentTarget.value)}
        onKeyDown={(e) => {
          // An Enter that confirms an input method's candidate is not a save.
          if (e.key === 'Enter' && !e.isComposing) void model.saveEntry();
          else if (e.key === 'Escape') model.hideEntry();
        }}
        onBlur={(e) => keepFocus(e.currentTarget)}
      />
    </div>
  );
}

// Nothing else in this page takes the focus: when a press on the bar leaves it nowhere, it goes
// back to the input, so the keys typed after the window is next shown are not lost.
function keepFocus(input: HTMLInputElement): void {
  setTimeout(() => {
    const doc = input.ownerDocument;
    const now = doc.activeElement;
    if (input.isConnected && (now === null || now === doc.body)) input.focus();
  }, 0);
}

// One line high, the window has no room for a band over the bar: a failure's band takes its top and
// pushes the bar down instead (see quick-entry.css).
function useDockedOverlay(): void {
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.setAttribute(DOCKED_ATTRIBUTE, '');
    return () => root.removeAttribute(DOCKED_ATTRIBUTE);
  }, []);
}
