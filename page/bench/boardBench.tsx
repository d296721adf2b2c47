// What the bench program calls in the page: seed, mount the real board on the real store over the
// real host channel, then time refreshes against the same reads made without a board.
import { render } from 'preact';
import { BoardView } from '../src/features/board/BoardView';
import type { Host } from '../src/lib/host/channel';
import { PageProvider } from '../src/lib/page/PageContext';
import { matchingTasks, searchWords } from '../src/features/board/historySearch';
import { SQL } from '../src/lib/store/statements';
import type { TaskStore } from '../src/lib/store/taskStore';
import { answerCosts, traceOpening } from './openTrace';
import { probeStore } from './refreshProbe';
import { countRenders, type RenderCounts } from './renderCounter';
import { seed, type Seeded } from './seed';
import { median, twoFrames } from './timing';
import type { Crossed, Traffic } from './traffic';

type Tab = 'todo' | 'history';

const COUNTED = ['TaskRowView', 'HistoryRowView', 'HistorySectionView', 'BoardList'];
const WARM_UP = 3;

interface RefreshSample {
  /** First read to the answer of the last. */
  reads: number;
  /** First read until the frame after the render is painted. */
  painted: number;
  /** From the answer of the completed tasks until painted: what follows the reads' bulk. */
  tail: number;
  renders: RenderCounts;
  /** What the refresh's reads carried from the host. */
  crossed: Crossed;
}

interface KeystrokeSample {
  /** The search's text after the keystroke. */
  text: string;
  /** From the input event until the last component is rendered (filter and render). */
  script: number;
  /** From the input event until the frame after the render has begun. */
  painted: number;
  /** The badge's count afterwards. */
  matches: number;
  rowsDrawn: number;
}

interface ReadsSample {
  reads: number;
  painted: number;
  /** From the answer of the completed tasks until the frames have passed. */
  tail: number;
  /** Each of the four reads on its own. */
  each: Record<'groups' | 'open' | 'done' | 'setting', number>;
}

export function createBoardBench(host: Host, store: TaskStore, traffic: Traffic, root: Element) {
  const probe = probeStore(store);
  const renders = countRenders(COUNTED);
  let seeded: Seeded | undefined;
  let probeTaskDone = false;

  const $ = (selector: string) => root.querySelector(selector);
  const shownTab = (): Tab => ($('.titlebar .icon-btn')?.classList.contains('on') ? 'history' : 'todo');
  const domNodes = () => document.getElementsByTagName('*').length;

  /** One refresh as the quick entry asks for it; retried when the minute timer's ran alongside. */
  async function timedRefresh(): Promise<RefreshSample> {
    for (;;) {
      const before = probe.started;
      const finished = probe.nextRefresh();
      renders.take();
      traffic.drop();
      void host.emit('tasks-changed', null);
      const { start, historyRead, readsDone } = await finished;
      await twoFrames();
      const painted = performance.now();
      if (probe.started === before + 1) {
        return {
          reads: readsDone - start,
          painted: painted - start,
          tail: painted - historyRead,
          renders: renders.take(),
          crossed: traffic.take(),
        };
      }
    }
  }

  /** The reads a refresh on `tab` makes, each carrying its rows, with no board behind them, and
   * then the same wait for a frame. The history is read on its tab only, as the board does. */
  async function timedReads(tab: Tab): Promise<ReadsSample> {
    const full = traffic.fullReads;
    traffic.fullReads = true;
    const marks = [performance.now()];
    await store.listGroups();
    marks.push(performance.now());
    await store.listOpenTasksForToday();
    marks.push(performance.now());
    if (tab === 'history') await store.listDoneTasks();
    marks.push(performance.now());
    await store.getSetting('pin_mode', 'none');
    marks.push(performance.now());
    traffic.fullReads = full;
    traffic.drop();
    await twoFrames();
    const [start, groups, open, done, setting] = marks;
    const painted = performance.now();
    return {
      reads: setting - start,
      painted: painted - start,
      tail: painted - done,
      each: { groups: groups - start, open: open - groups, done: done - open, setting: setting - done },
    };
  }

  /** Completes the probe task, or reopens it: one row leaves one list and joins the other. */
  async function changeOneTask(): Promise<void> {
    probeTaskDone = !probeTaskDone;
    await store.setTaskDone({ id: seeded!.probeTaskId }, probeTaskDone);
  }

  /** Types `text` into the history's search as one input event; times it until painted. */
  async function keystroke(input: HTMLInputElement, text: string): Promise<KeystrokeSample> {
    renders.take();
    input.value = text;
    const start = performance.now();
    input.dispatchEvent(new InputEvent('input', { bubbles: true, data: text.slice(-1) || null, inputType: 'insertText' }));
    await twoFrames();
    const painted = performance.now() - start;
    // Renders end before the frames; a keystroke that drew nothing again took no time to draw.
    const script = Math.max(renders.lastRender() - start, 0);
    return {
      text,
      script,
      painted,
      matches: Number($('.titlebar .count-badge')?.textContent),
      rowsDrawn: renders.take().HistoryRowView ?? 0,
    };
  }

  async function showTab(tab: Tab): Promise<{ ms: number; renders: RenderCounts }> {
    if (shownTab() === tab) return { ms: 0, renders: {} };
    renders.take();
    const start = performance.now();
    ($('.titlebar .icon-btn') as HTMLElement).click();
    // The history shows once its rows are read.
    const deadline = start + 10000;
    while (shownTab() !== tab) {
      if (performance.now() > deadline) throw new Error(`the ${tab} tab did not show`);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    await twoFrames();
    return { ms: performance.now() - start, renders: renders.take() };
  }

  return {
    /** Seeds the database, then mounts the board and waits until its first refresh is painted. */
    async prepare() {
      const loading = performance.now();
      await store.openDatabase();
      const loadMs = performance.now() - loading;
      seeded = await seed(host, store);
      const opened = probe.nextRefresh();
      renders.take();
      const trace = traceOpening(host, root);
      const start = performance.now();
      render(
        <PageProvider scope={{ host, store: probe.store, track: () => {} }}>
          <BoardView />
        </PageProvider>,
        root,
      );
      // The mount itself, before any read can leave: the first render and its layout effects.
      const mountMs = performance.now() - start;
      await opened;
      await twoFrames();
      const openMs = performance.now() - start;
      const opening = trace.stop(start);
      const answer = await answerCosts(await store.listDoneTasks());
      return {
        ...seeded,
        openMs,
        opening: { ...opening, answer, loadMs, mountMs },
        renders: renders.take(),
        rows: root.querySelectorAll('.task-item').length,
      };
    },

    /** Switches to the history tab and back `runs` times; medians of each way. */
    async switchTabs(runs: number) {
      const toHistory: number[] = [];
      const toTodo: number[] = [];
      let drawn: RenderCounts = {};
      let rows = 0;
      await showTab('todo');
      for (let i = 0; i < runs; i++) {
        const shown = await showTab('history');
        toHistory.push(shown.ms);
        drawn = shown.renders;
        rows = root.querySelectorAll('.task-item').length;
        toTodo.push((await showTab('todo')).ms);
      }
      return { toHistory: median(toHistory), toTodo: median(toTodo), historyRenders: drawn, historyRows: rows };
    },

    /** `count` refreshes on `tab`, each after one change, for the memory figure. */
    async refreshes(tab: Tab, count: number) {
      await showTab(tab);
      for (let i = 0; i < count; i++) {
        await changeOneTask();
        await timedRefresh();
      }
      return { domNodes: domNodes(), rows: root.querySelectorAll('.task-item').length };
    },

    /**
     * Medians on `tab` of: a refresh after one change, one with nothing changed, the reads alone.
     * With `fullReads`, every read of the board carries its rows, as when the store held none.
     */
    async measure(tab: Tab, runs: number, fullReads = false) {
      await showTab(tab);
      traffic.fullReads = fullReads;
      const changed: RefreshSample[] = [];
      const unchanged: RefreshSample[] = [];
      const reads: ReadsSample[] = [];
      for (let i = 0; i < WARM_UP + runs; i++) {
        // Every other round the reads alone go first, so neither kind always follows the other.
        const early = i % 2 === 1 ? await timedReads(tab) : undefined;
        await changeOneTask();
        const one = await timedRefresh();
        const none = await timedRefresh();
        const alone = early ?? (await timedReads(tab));
        if (i < WARM_UP) continue;
        changed.push(one);
        unchanged.push(none);
        reads.push(alone);
      }
      const summary = (samples: RefreshSample[]) => ({
        reads: median(samples.map((s) => s.reads)),
        painted: median(samples.map((s) => s.painted)),
        tail: median(samples.map((s) => s.tail)),
        // Paired with the reads alone of the same round, so slow drift of the host cancels out.
        addedPaired: median(samples.map((s, i) => s.painted - reads[i].painted)),
        renders: samples[samples.length - 1].renders,
        maxRows: Math.max(...samples.map((s) => (s.renders.TaskRowView ?? 0) + (s.renders.HistoryRowView ?? 0))),
        crossedRows: median(samples.map((s) => s.crossed.rows)),
        crossedBytes: median(samples.map((s) => s.crossed.bytes)),
        selects: median(samples.map((s) => s.crossed.selects)),
      });
      traffic.fullReads = false;
      return {
        tab,
        runs,
        fullReads,
        rows: root.querySelectorAll('.task-item').length,
        changed: summary(changed),
        unchanged: summary(unchanged),
        readsAlone: {
          reads: median(reads.map((r) => r.reads)),
          painted: median(reads.map((r) => r.painted)),
          tail: median(reads.map((r) => r.tail)),
          each: {
            groups: median(reads.map((r) => r.each.groups)),
            open: median(reads.map((r) => r.each.open)),
            done: median(reads.map((r) => r.each.done)),
            setting: median(reads.map((r) => r.each.setting)),
          },
        },
      };
    },

    /**
     * Scrolls the history from the top to the end in `steps` steps and looks, after each step's
     * frames, at points down the visible list: how many land on blank space standing in for rows
     * that should have been drawn, and how many rows the page holds at most.
     */
    async scrollHistory(steps: number) {
      await showTab('history');
      const list = $('.list') as HTMLElement;
      let blank = 0;
      let looked = 0;
      let mostRows = 0;
      const end = list.scrollHeight - list.clientHeight;
      for (let i = 0; i <= steps; i++) {
        list.scrollTop = Math.round((end * i) / steps);
        await twoFrames();
        mostRows = Math.max(mostRows, root.querySelectorAll('.task-item').length);
        const box = list.getBoundingClientRect();
        for (let y = box.top + 2; y < box.bottom - 2; y += 8) {
          looked++;
          if (document.elementFromPoint(box.left + box.width / 2, y)?.getAttribute('aria-hidden') === 'true') blank++;
        }
      }
      list.scrollTop = 0;
      await twoFrames();
      return { steps, looked, blank, mostRows, listHeight: list.scrollHeight };
    },

    /**
     * Opens the history's search with Ctrl+F and types each of `queries` into it a character at a
     * time, `rounds` times over, each query started from an empty search; then empties it.
     */
    async searchHistory(queries: readonly string[], rounds: number) {
      await showTab('history');
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', code: 'KeyF', ctrlKey: true, bubbles: true }));
      await twoFrames();
      const input = root.querySelector<HTMLInputElement>('input[aria-label="搜索已完成"]');
      if (!input) throw new Error('Ctrl+F showed no search input');
      const typed: Record<string, KeystrokeSample[]> = {};
      const resets: KeystrokeSample[] = [];
      for (let round = 0; round < rounds; round++) {
        for (const query of queries) {
          for (let i = 1; i <= query.length; i++) (typed[query] ??= []).push(await keystroke(input, query.slice(0, i)));
          resets.push(await keystroke(input, ''));
        }
      }
      const summary = (samples: KeystrokeSample[]) => ({
        keystrokes: samples.length,
        scriptMedian: median(samples.map((s) => s.script)),
        scriptMax: Math.max(...samples.map((s) => s.script)),
        paintedMedian: median(samples.map((s) => s.painted)),
        paintedMax: Math.max(...samples.map((s) => s.painted)),
        matches: samples.slice(0, samples.length / rounds).map((s) => [s.text, s.matches]),
        rowsDrawnMax: Math.max(...samples.map((s) => s.rowsDrawn)),
      });
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      await twoFrames();
      // The filter alone on the same rows, repeated for a figure finer than the clock's steps: the
      // first search of a freshly read list lower-cases its texts once.
      const done = await store.listDoneTasks();
      let start = performance.now();
      matchingTasks(done, ['x']);
      const foldOnce = performance.now() - start;
      const REPEAT = 50;
      const filterAlone: [string, number][] = [];
      for (const query of queries) {
        for (let i = 1; i <= query.length; i++) {
          const words = searchWords(query.slice(0, i));
          start = performance.now();
          for (let r = 0; r < REPEAT; r++) matchingTasks(done, words);
          filterAlone.push([query.slice(0, i), (performance.now() - start) / REPEAT]);
        }
      }
      return {
        foldOnce,
        filterMedian: median(filterAlone.map(([, ms]) => ms)),
        filterMax: Math.max(...filterAlone.map(([, ms]) => ms)),
        rounds,
        done: seeded?.done ?? 0,
        queries: queries.map((query) => ({ query, ...summary(typed[query]) })),
        all: summary(Object.values(typed).flat()),
        reset: summary(resets),
        closed: root.querySelector('input[aria-label="搜索已完成"]') === null,
      };
    },

    /** The reads alone, `runs` times, for a quick look at the channel. */
    async reads(runs: number) {
      const samples: ReadsSample[] = [];
      for (let i = 0; i < runs; i++) samples.push(await timedReads('history'));
      return samples;
    },

    /**
     * What the completed tasks' read costs follows: the read as the board makes it beside reads of
     * the same rows unsorted, of only their ids, of only their text, and of all their text as one
     * value; medians of `runs` each, in turns so that drift of the host spreads over all of them.
     */
    async answerSizes(runs: number) {
      const db = await store.openDatabase();
      const from = 'FROM tasks WHERE done = 1';
      const queries: Record<string, string> = {
        asRead: SQL.listDoneTasks,
        unsorted: `SELECT * ${from}`,
        ids: `SELECT id ${from}`,
        content: `SELECT content ${from}`,
        oneText: `SELECT group_concat(content || due_date || completed_at || created_at || updated_at, ',') AS t ${from}`,
      };
      const times: Record<string, number[]> = {};
      for (let i = 0; i < runs; i++) {
        for (const [name, query] of Object.entries(queries)) {
          const t = performance.now();
          await host.invoke('db.select', { db, query, values: [] });
          (times[name] ??= []).push(performance.now() - t);
        }
      }
      return Object.fromEntries(Object.entries(times).map(([name, samples]) => [name, median(samples)]));
    },

    domNodes,
    /** Of the completed-task lists the board has read, how many are still alive. */
    histories: () => probe.histories(),
  };
}

export type BoardBench = ReturnType<typeof createBoardBench>;
