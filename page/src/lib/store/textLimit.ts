import { PlainFailure } from './failures';

// The longest text a task or a group name may hold. Far past any real task, yet well below the
// web engine's own input limit (524,288), which cuts a longer paste without a word: a text that
// long was pasted by mistake or already cut, and is refused whole rather than stored cut.
export const MAX_TEXT_CHARS = 5000;

/** Characters as a person counts them: an emoji is one, not two UTF-16 units. */
export function charCount(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

/** Refuses a text over the limit, so that no caller can store it, whole or cut. */
export function checkTextLength(text: string): void {
  // UTF-16 units are never fewer than characters: most texts need no count at all.
  if (text.length <= MAX_TEXT_CHARS) return;
  const count = charCount(text);
  if (count > MAX_TEXT_CHARS) throw new PlainFailure(`内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${count} 字。`);
}
