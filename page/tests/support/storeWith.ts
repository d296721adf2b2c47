// A store that answers only the calls a test hands it: any other call throws, naming itself, so a
// view that reaches for more than the test expects fails loudly instead of waiting forever.
import type { TaskStore } from '../../src/lib/store/taskStore';

export function storeWith(calls: Partial<TaskStore>): TaskStore {
  return new Proxy(calls, {
    get(given, name: string) {
      if (name in given) return given[name as keyof TaskStore];
      return () => {
        throw new Error(`the store was asked for ${name}, which this test does not offer`);
      };
    },
  }) as TaskStore;
}
