// The quick entry's state and actions, apart from any DOM. No failure is caught: a failing step
// stops the save there and its promise rejects, which is how it reaches the page's error overlay.
import type { Host } from '../../lib/host/channel';
import { LAST_GROUP_KEY } from '../../lib/store/settingKeys';
import type { TaskStore } from '../../lib/store/taskStore';

export type QuickEntryStore = Pick<TaskStore, 'getSetting' | 'addTask'>;

export type QuickEntryHost = Pick<Host, 'emit' | 'hideWindow'>;

export interface QuickEntryState {
  entryText: string;
}

/** The group a stored "last_group_id" names: none for the empty text. */
export function groupFromSetting(value: string): number | null {
  if (value === '') return null;
  // The board writes a decimal id; anything else would file the task somewhere unintended.
  if (!/^[0-9]+$/.test(value)) throw new Error(`setting ${LAST_GROUP_KEY} holds "${value}", which is no group id`);
  return Number(value);
}

export type QuickEntryModel = ReturnType<typeof createQuickEntryModel>;

export function createQuickEntryModel(store: QuickEntryStore, host: QuickEntryHost, now: () => number = Date.now) {
  let state: QuickEntryState = { entryText: '' };
  const listeners = new Set<() => void>();
  let saving = false;

  function setEntryText(entryText: string): void {
    if (entryText === state.entryText) return;
    state = { entryText };
    for (const listener of listeners) listener();
  }

  /** Asks the host to hide this window, without waiting; the text stays for the next time. */
  function hideEntry(): void {
    void host.hideWindow();
  }

  /** Files the line as a task due today into the board's selected group, tells the board, hides. */
  async function saveEntry(): Promise<void> {
    // A second Enter while the first save waits on the host would file the same line twice.
    if (saving) return;
    const text = state.entryText.trim();
    if (text === '') {
      hideEntry();
      return;
    }
    saving = true;
    try {
      const group = groupFromSetting(await store.getSetting(LAST_GROUP_KEY, ''));
      await store.addTask(text, group);
      setEntryText('');
      await host.emit('tasks-changed', now());
      hideEntry();
    } finally {
      saving = false;
    }
  }

  return {
    get state(): QuickEntryState {
      return state;
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setEntryText,
    hideEntry,
    saveEntry,
  };
}
