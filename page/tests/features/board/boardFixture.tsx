// A board on a fake store and a host behind a fake transport: every store call and every command
// the page sends is logged, reads answer what the test put in `data`.
import { act, render } from '@testing-library/preact';
import type { BoardStore } from '../../../src/features/board/boardModel';
import { BoardView } from '../../../src/features/board/BoardView';
import { createHost } from '../../../src/lib/host/channel';
import { PageProvider } from '../../../src/lib/page/PageContext';
import type { Task, TaskGroup } from '../../../src/lib/store/types';
import { fakeTransport } from '../../support/fakeTransport';
import { storeWith } from '../../support/storeWith';

export function task(id: number, fields: Partial<Task> = {}): Task {
  return {
    id,
    content: `task ${id}`,
    done: 0,
    urgent: 0,
    progress: 0,
    recur: null,
    group_id: null,
    due_date: '2026-12-13',
    completed_at: null,
    created_at: '2026-12-13 08:00:00',
    updated_at: '2026-12-13 08:00:00',
    ...fields,
  };
}

export const work: TaskGroup = { id: 1, name: '工作', color: '#4c6ef5', sort: 0 };
export const home: TaskGroup = { id: 2, name: '家', color: '#0d9488', sort: 1 };

export function fakeStore() {
  const data = {
    rolled: 0,
    groups: [] as TaskGroup[],
    today: [] as Task[],
    done: [] as Task[],
    settings: new Map<string, string>(),
  };
  const log: string[] = [];
  let failing = '';
  let failure = '';
  const call = async <T,>(name: string, args: unknown[], answer: () => T): Promise<T> => {
    log.push(`${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
    if (name === failing) throw new Error(failure || `${name} failed`);
    return answer();
  };
  // Reads hand out fresh copies, as the bridge does.
  const store: BoardStore = {
    rollOverTasks: () => call('rollOverTasks', [], () => data.rolled),
    listGroups: () => call('listGroups', [], () => data.groups.map((g) => ({ ...g }))),
    listOpenTasksForToday: () => call('listOpenTasksForToday', [], () => data.today.map((t) => ({ ...t }))),
    listDoneTasks: () => call('listDoneTasks', [], () => data.done.map((t) => ({ ...t }))),
    getSetting: (key, fallback = '') => call('getSetting', [key], () => data.settings.get(key) ?? fallback),
    setSetting: (key, value) => call('setSetting', [key, value], () => void data.settings.set(key, value)),
    addTask: (content, groupId) => call('addTask', [content, groupId], () => undefined),
    addGroup: (name) => call('addGroup', [name], () => undefined),
    deleteGroup: (id) => call('deleteGroup', [id], () => undefined),
    setTaskDone: (t, done) => call('setTaskDone', [t.id, done], () => undefined),
    setTaskUrgent: (t, urgent) => call('setTaskUrgent', [t.id, urgent], () => undefined),
    deleteTask: (id) => call('deleteTask', [id], () => undefined),
    clearDoneTasks: (groupId) => call('clearDoneTasks', [groupId], () => undefined),
    editTask: (id, content) => call('editTask', [id, content], () => undefined),
    setTaskRecur: (id, recur) => call('setTaskRecur', [id, recur], () => undefined),
    restoreTask: (t) => call('restoreTask', [t.id], () => undefined),
  };
  return {
    store,
    data,
    log,
    /** From now on `name` fails, with `message` or else "<name> failed". */
    fail(name: string, message = '') {
      failing = name;
      failure = message;
    },
  };
}

/** Lets every pending store call, host reply and re-render run. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 50; i++) await Promise.resolve();
  });
}

export type Board = ReturnType<typeof mountBoard>;

/** A board whose store holds what `fill` put there, mounted but not yet settled. */
export function mountBoard(fill: (data: ReturnType<typeof fakeStore>['data']) => void = () => {}) {
  const fake = fakeStore();
  fill(fake.data);
  const wire = fakeTransport();
  const host = createHost(wire.transport);
  for (const cmd of ['set_pin_mode', 'set_click_through']) wire.whenCalled(cmd, (c) => wire.reply(c.id));
  const tracked: Promise<unknown>[] = [];
  const view = render(
    <PageProvider scope={{ host, store: storeWith(fake.store), track: (p) => void tracked.push(p) }}>
      <BoardView />
    </PageProvider>,
  );
  const $ = <E extends Element = HTMLElement>(selector: string) => view.container.querySelector<E>(selector);
  const $$ = <E extends Element = HTMLElement>(selector: string) => [...view.container.querySelectorAll<E>(selector)];
  return {
    ...fake,
    view,
    tracked,
    $,
    $$,
    /** Commands sent to the host, as "cmd {args}". */
    commands: () => wire.sent.map((c) => `${c.cmd} ${JSON.stringify(c.args)}`),
    event: (name: string, payload: unknown) => act(() => wire.event(name, payload)),
    /** Store calls that change something, leaving out the reads of a refresh. */
    writes: () => fake.log.filter((l) => !/^(rollOverTasks|listGroups|listOpenTasksForToday|listDoneTasks|getSetting)\(/.test(l)),
  };
}

export async function openBoard(fill?: Parameters<typeof mountBoard>[0]): Promise<Board> {
  const board = mountBoard(fill);
  await settle();
  return board;
}
