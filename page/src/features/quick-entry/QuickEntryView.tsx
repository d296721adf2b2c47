import { useState } from 'preact/hooks';

// The quick-entry bar; saving arrives with the task store.
export function QuickEntryView() {
  const [entryText, setEntryText] = useState('');
  return (
    <div class="entry-wrap" data-drag-region="true">
      <input
        class="entry-input"
        value={entryText}
        placeholder="快速记一条…（回车保存，Esc 收起）"
        onInput={(e) => setEntryText(e.currentTarget.value)}
        autoFocus
      />
    </div>
  );
}
