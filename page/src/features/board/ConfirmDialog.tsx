import { useLayoutEffect, useRef } from 'preact/hooks';

interface Props {
  text: string;
  confirmLabel: string;
  onCancel: () => void;
  onConfirm: () => void;
}

const TEXT_ID = 'confirm-dialog-text';

// A modal dialog: it takes the focus on opening, keeps Tab among its own buttons, closes on Escape
// and hands the focus back to where it was.
export function ConfirmDialog({ text, confirmLabel, onCancel, onConfirm }: Props) {
  const dialog = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);

  useLayoutEffect(() => {
    const before = document.activeElement;
    // Cancel first: Enter on a freshly opened dialog must not destroy anything.
    cancel.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      onCancel();
      return;
    }
    // Shift+Tab comes from X as ISO_Left_Tab, which the web view may not name "Tab".
    const tab = e.key === 'Tab' || e.code === 'Tab' || e.keyCode === 9;
    if (!tab || !dialog.current) return;
    const buttons = [...dialog.current.querySelectorAll<HTMLElement>('button')];
    const first = buttons[0];
    const last = buttons[buttons.length - 1];
    const at = document.activeElement;
    const inside = at instanceof Node && dialog.current.contains(at) && at !== dialog.current;
    if (e.shiftKey && (at === first || !inside)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (at === last || !inside)) {
      e.preventDefault();
      first.focus();
    }
  };

  return (
    <div class="modal-mask" onClick={onCancel} onKeyDown={onKeyDown}>
      <div
        class="modal"
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-label={`确认${confirmLabel}`}
        aria-describedby={TEXT_ID}
        // A click on the text keeps the focus in the dialog, where Escape and Tab are heard.
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        <div class="modal-text" id={TEXT_ID}>
          {text}
        </div>
        <div class="modal-actions">
          <button class="btn" ref={cancel} onClick={onCancel}>
            取消
          </button>
          <button class="btn danger" onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
