// The live region stays in the page while the banner is away, so that a screen reader hears the
// banner when it appears.
export function RolloverBanner({ count, onClose }: { count: number; onClose: () => void }) {
  return (
    <div role="status" aria-live="polite">
      {count > 0 && (
        <div class="banner">
          <span>🌅 已顺延 {count} 项之前的待办</span>
          <button class="banner-close" title="关闭" aria-label="关闭" onClick={onClose}>
            ×
          </button>
        </div>
      )}
    </div>
  );
}
