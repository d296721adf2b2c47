import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { knownFailureText } from '../../lib/store/failures';
import type { BoardModel } from './boardModel';

const PROBLEM_ID = 'new-group-problem';

// Shown only while a group is being added, so taking the focus on mount is taking it each time
// adding starts.
export function NewGroupInput({ model, name }: { model: BoardModel; name: string }) {
  const input = useRef<HTMLInputElement>(null);
  const [problem, setProblem] = useState<string | null>(null);
  useLayoutEffect(() => input.current?.focus(), []);

  function save(): void {
    setProblem(null);
    // A failure the user can mend is told here, by the name they typed; any other still reaches
    // the overlay, as an unhandled rejection.
    void model.saveNewGroup().catch((error: unknown) => {
      const text = knownFailureText(error);
      if (text === null) throw error;
      setProblem(text);
    });
  }

  return (
    <span class="chip-input-wrap">
      <input
        ref={input}
        class="chip-input"
        placeholder="回车保存，Esc 取消"
        value={name}
        aria-label="新分组名称"
        aria-invalid={problem !== null ? 'true' : undefined}
        aria-describedby={problem !== null ? PROBLEM_ID : undefined}
        onInput={(e) => {
          setProblem(null);
          model.setNewGroupName(e.currentTarget.value);
        }}
        onKeyDown={(e) => {
          // An Enter that confirms an input method's candidate is not a save.
          if (e.key === 'Enter' && !e.isComposing) save();
          else if (e.key === 'Escape') model.cancelAddingGroup();
        }}
      />
      {problem !== null && (
        <span id={PROBLEM_ID} class="chip-problem" role="alert">
          {problem}
        </span>
      )}
    </span>
  );
}
