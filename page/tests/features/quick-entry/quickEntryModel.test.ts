// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  createQuickEntryModel,
  groupFromSetting,
  type QuickEntryHost,
  type QuickEntryStore,
} from '../../../src/features/quick-entry/quickEntryModel';

const NOW = 1_767_225_600_123;

interface Gate {
  promise: Promise<void>;
  open(): void;
}

function gate(): Gate {
  let open = () => {};
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

/**
 * A store and host that log every call as it starts, with what the entry held at that moment.
 * `fail` makes one call reject; `hold` keeps one call waiting until its gate opens.
 */
function rig(settings: Record<string, string> = {}) {
  const log: string[] = [];
  const fail = new Map<string, unknown>();
  const hold = new Map<string, Gate>();
  const model = createQuickEntryModel(
    {
      getSetting: (key, fallback) => step(`getSetting ${key} ${JSON.stringify(fallback)}`, 'getSetting', () => settings[key] ?? fallback ?? ''),
      addTask: (content, groupId) => step(`addTask ${JSON.stringify(content)} ${groupId}`, 'addTask', () => undefined),
    } satisfies QuickEntryStore,
    {
      emit: ((event: string, payload: unknown) => step(`emit ${event} ${payload}`, 'emit', () => null)) as QuickEntryHost['emit'],
      // Never settles: hiding must not be waited for.
      hideWindow: () => {
        log.push(`hide [${model.state.entryText}]`);
        return new Promise(() => {});
      },
    },
    () => NOW,
  );
  async function step<T>(entry: string, name: string, answer: () => T): Promise<T> {
    log.push(`${entry} [${model.state.entryText}]`);
    await hold.get(name)?.promise;
    if (fail.has(name)) throw fail.get(name);
    return answer();
  }
  return { model, log, fail, hold };
}

const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

describe('saveEntry', () => {
  it('files the trimmed line into the stored group, clears the text, tells the board, then hides', async () => {
    const { model, log } = rig({ last_group_id: '3' });
    model.setEntryText('  buy milk \t');

    await model.saveEntry();

    expect(log).toEqual([
      'getSetting last_group_id "" [  buy milk \t]',
      'addTask "buy milk" 3 [  buy milk \t]',
      `emit tasks-changed ${NOW} []`,
      'hide []',
    ]);
    expect(model.state.entryText).toBe('');
  });

  it.each([
    { stored: undefined, group: 'null' },
    { stored: '', group: 'null' },
    { stored: '12', group: '12' },
    { stored: '007', group: '7' },
  ])('a stored last group of $stored files into group $group', async ({ stored, group }) => {
    const { model, log } = rig(stored === undefined ? {} : { last_group_id: stored });
    model.setEntryText('x');
    await model.saveEntry();
    expect(log[1]).toBe(`addTask "x" ${group} [x]`);
  });

  it.each(['', '   ', '\n\t '])('a line of only white space (%j) hides the window and keeps the text', async (text) => {
    const { model, log } = rig();
    model.setEntryText(text);
    await model.saveEntry();
    expect(log).toEqual([`hide [${text}]`]);
    expect(model.state.entryText).toBe(text);
  });

  it('waits for each step before it starts the next', async () => {
    const { model, log, hold } = rig();
    const gates = { getSetting: gate(), addTask: gate(), emit: gate() };
    for (const [name, g] of Object.entries(gates)) hold.set(name, g);
    model.setEntryText('call mum');

    const saved = model.saveEntry();
    await flush();
    expect(log).toEqual(['getSetting last_group_id "" [call mum]']);
    gates.getSetting.open();
    await flush();
    expect(log.slice(1)).toEqual(['addTask "call mum" null [call mum]']);
    gates.addTask.open();
    await flush();
    expect(log.slice(2)).toEqual([`emit tasks-changed ${NOW} []`]);
    gates.emit.open();
    await saved;
    expect(log.slice(3)).toEqual(['hide []']);
  });

  it.each([
    { name: 'a failing settings read', fails: 'getSetting', group: '', error: new Error('database is locked'), ran: ['getSetting'], text: 'keep me' },
    { name: 'a failing insert', fails: 'addTask', group: '', error: new Error('FOREIGN KEY constraint failed'), ran: ['getSetting', 'addTask'], text: 'keep me' },
    { name: 'a stored group that is no id', fails: '', group: 'abc', error: new Error('setting last_group_id holds "abc", which is no group id'), ran: ['getSetting'], text: 'keep me' },
    // The task is filed by then; the window stays so the failure can be read.
    { name: 'a failing event', fails: 'emit', group: '', error: new Error('no such window'), ran: ['getSetting', 'addTask', 'emit'], text: '' },
  ])('$name stops the save at that step and the window stays', async ({ fails, group, error, ran, text }) => {
    const { model, log, fail } = rig({ last_group_id: group });
    if (fails) fail.set(fails, error);
    model.setEntryText('keep me');

    await expect(model.saveEntry()).rejects.toEqual(error);

    expect(log.map((entry) => entry.split(' ')[0])).toEqual(ran);
    expect(model.state.entryText).toBe(text);
  });

  it('passes on a failure that is not an Error unchanged', async () => {
    const { model, fail } = rig();
    fail.set('addTask', 'bridge: closed');
    model.setEntryText('x');
    await expect(model.saveEntry()).rejects.toBe('bridge: closed');
  });

  it('a second Enter while a save waits files the line once; after a failure Enter saves again', async () => {
    const { model, log, hold, fail } = rig();
    const slow = gate();
    hold.set('addTask', slow);
    fail.set('addTask', new Error('busy'));
    model.setEntryText('once');

    const first = model.saveEntry();
    await flush();
    await model.saveEntry();
    expect(log.filter((l) => l.startsWith('addTask'))).toHaveLength(1);
    slow.open();
    await expect(first).rejects.toThrow('busy');

    fail.clear();
    await model.saveEntry();
    expect(log.filter((l) => l.startsWith('addTask'))).toEqual(['addTask "once" null [once]', 'addTask "once" null [once]']);
    expect(model.state.entryText).toBe('');
  });
});

describe('hideEntry', () => {
  it('asks the host to hide without waiting and keeps the text', () => {
    const { model, log } = rig();
    model.setEntryText('half a thought');
    expect(model.hideEntry()).toBeUndefined();
    expect(log).toEqual(['hide [half a thought]']);
    expect(model.state.entryText).toBe('half a thought');
  });
});

describe('the entry text', () => {
  it('tells its listeners of each change, and only of a change', () => {
    const { model } = rig();
    const seen: string[] = [];
    const stop = model.subscribe(() => seen.push(model.state.entryText));
    model.setEntryText('a');
    model.setEntryText('a');
    model.setEntryText('ab');
    stop();
    model.setEntryText('abc');
    expect(seen).toEqual(['a', 'ab']);
  });
});

describe('groupFromSetting', () => {
  it.each([
    ['', null],
    ['1', 1],
    ['42', 42],
  ])('%j is group %j', (text, group) => {
    expect(groupFromSetting(text)).toBe(group);
  });

  it.each([' ', '1.5', '-1', '0x10', '1e3', ' 3', 'null'])('%j is refused with a clear error', (text) => {
    expect(() => groupFromSetting(text)).toThrow(`setting last_group_id holds "${text}", which is no group id`);
  });
});
