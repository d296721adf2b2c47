interface Props {
  text: string;
  confirmLabel: string;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ConfirmDialog({ text, confirmLabel, onCancel, onConfirm }: Props) {
  return (
    <div class="modal-mask" onClick={onCancel}>
      <div class="modal" onClick={(e) => e.stopPropagation()}>
        <div class="modal-text">{text}</div>
        <div class="modal-actions">
          <button class="btn" onClick={onCancel}>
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
