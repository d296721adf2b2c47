import { useLayoutEffect, useRef } from 'preact/hooks';
import type { BoardModel } from './boardModel';

// Shown only while a group is being added, so taking the focus on mount is taking it each time
// adding starts.
export function NewGroupInput({ model, name }: { model: BoardModel; name: string }) {
  const input = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => input.current?.focus(), []);
  return (
    <input
      ref={input}
      class="chip-input"
      placeholder="回车保存，Esc 取消"
      value={name}
      onInput={(e) => model.setNewGroupName(e.currentTarget.value)}
      onKeyDown={(e) => {
        // An Enter that confirms an input method's candidate is not a save.
        if (e.key === 'Enter' && !e.isComposing) void model.saveNewGroup();
        else if (e.key === 'Escape') model.cancelAddingGroup();
      }}
    />
  );
}
