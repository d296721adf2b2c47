// Finding completed tasks by words of their text. The history may hold many thousands of tasks and
// is searched at every keystroke, so each loaded list is lower-cased once.
import type { Task } from '../../lib/store/types';

/** The words of `query`, lower-cased: a task matches when its text holds every one of them. */
export function searchWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/u).filter((word) => word !== '');
}

// Keyed on the list as loaded: a reload that changed nothing keeps the same array.
const folded = new WeakMap<readonly Task[], string[]>();

function foldedTexts(tasks: readonly Task[]): string[] {
  let texts = folded.get(tasks);
  if (!texts) {
    texts = tasks.map((task) => String(task.content).toLowerCase());
    folded.set(tasks, texts);
  }
  return texts;
}

/** The tasks whose text holds every word, in their order; `tasks` itself when there is no word. */
export function matchingTasks(tasks: readonly Task[], words: readonly string[]): readonly Task[] {
  if (words.length === 0) return tasks;
  const texts = foldedTexts(tasks);
  const found: Task[] = [];
  for (let i = 0; i < tasks.length; i++) {
    const text = texts[i];
    if (words.every((word) => text.includes(word))) found.push(tasks[i]);
  }
  return found;
}
