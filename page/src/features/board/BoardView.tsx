// The board's frame: title bar and an empty list until the task store is wired in.
export function BoardView() {
  return (
    <div class="shell">
      <div class="titlebar" data-drag-region="true">
        <span class="app-title">Quillet</span>
        <span class="count-badge">0</span>
        <span class="flex-spacer" data-drag-region="true" />
      </div>
      <div class="list">
        <div class="empty">今天没有待办 🎉</div>
      </div>
    </div>
  );
}
