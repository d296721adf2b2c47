import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { knownFailureText } from '../../lib/store/failures';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';

const PROBLEM_ID = 'task-editor-problem';

interface Props {
  task: Task;
  model: BoardModel;
  /** Where the focus goes once the editor closes: the row it came from. */
  onClosed: () => void;
}

// The text of an open task, in place of its label while it is edited. Enter saves; Escape or
// leaving the input keeps the old text.
export function TaskEditor({ task, model, onClosed }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(task.content);
  const [problem, setProblem] = useState<string | null>(null);
  // Set once Enter or Escape has decided: the blur that follows the editor's removal is no cancel.
  const closing = useRef(false);

  useLayoutEffect(() => {
    const el = input.current;
    if (!el) return;
    el.focus();
    el.select();
    // Run while the input is still in the page: the focus goes to the row before the input goes,
    // so keys typed right after a save reach the row and not the page's body. Focus that the
    // user took elsewhere stays there.
    return () => {
      if (document.activeElement === el) onClosed();
    };
  }, []);

  function close(): void {
    closing.current = true;
    onClosed();
  }

  function save(): void {
    setProblem(null);
    closing.current = true;
    void model.saveEdit(task, text).catch((error: unknown) => {
      closing.current = false;
      // A text the user can mend is told here; any other failure reaches the overlay.
      const told = knownFailureText(error);
      if (told === null) throw error;
      setProblem(told);
      input.current?.focus();
    });
  }

  return (
    <span class="task-editor">
      <input
        ref={input}
        class="task-edit"
        value={text}
        aria-label="编辑待办"
        aria-invalid={problem !== null ? 'true' : undefined}
        aria-describedby={problem !== null ? PROBLEM_ID : undefined}
        onInput={(e) => {
          setProblem(null);
          setText(e.currentTarget.value);
        }}
        onKeyDown={(e) => {
          // The row's own keys (arrows, Delete, the menu) do not apply inside the text.
          e.stopPropagation();
          if (e.key === 'Enter' && !e.isComposing) {
            e.preventDefault();
            save();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            model.stopEditing();
            close();
          }
        }}
        onBlur={() => {
          if (closing.current) return;
          closing.current = true;
          model.stopEditing();
        }}
        onDblClick={(e) => e.stopPropagation()}
        onContextMenu={(e) => e.stopPropagation()}
      />
      {problem !== null && (
        <span id={PROBLEM_ID} class="task-edit-problem" role="alert">
          {problem}
        </span>
      )}
    </span>
  );
}
