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

/** `next`, or `last` when both hold the same tasks in the same order: nothing below is drawn again. */
export function sameOrNext(last: readonly Task[], next: readonly Task[]): readonly Task[] {
  if (last.length !== next.length) return next;
  for (let i = 0; i < next.length; i++) if (last[i] !== next[i]) return next;
  return last;
}

/** The tasks whose text holds every word, in their order; `tasks` itself when all of them match. */
export function matchingTasks(tasks: readonly Task[], words: readonly string[]): readonly Task[] {
  if (words.length === 0) return tasks;
  const texts = foldedTexts(tasks);
  const found: Task[] = [];
  // Plain loops: this runs over every completed task at each keystroke.
  next: for (let i = 0; i < tasks.length; i++) {
    const text = texts[i];
    for (let w = 0; w < words.length; w++) if (!text.includes(words[w])) continue next;
    found.push(tasks[i]);
  }
  return found.length === tasks.length ? tasks : found;
}
