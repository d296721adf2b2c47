export function RolloverBanner({ count, onClose }: { count: number; onClose: () => void }) {
  if (count <= 0) return null;
  return (
    <div class="banner">
      <span>🌅 已顺延 {count} 项之前的待办</span>
      <button class="banner-close" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
