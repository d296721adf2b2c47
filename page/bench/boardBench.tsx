// What the bench program calls in the page: seed, mount the real board on the real store over the
// real host channel, then time refreshes against the same reads made without a board.
import { render } from 'preact';
import { BoardView } from '../src/features/board/BoardView';
import type { Host } from '../src/lib/host/channel';
import { HostProvider } from '../src/lib/host/HostContext';
import * as pageStore from '../src/lib/store/pageStore';
import { probeStore } from './refreshProbe';
import { countRenders, type RenderCounts } from './renderCounter';
import { seed, type Seeded } from './seed';
import { median, twoFrames } from './timing';

type Tab = 'todo' | 'history';

const COUNTED = ['TaskRowView', 'HistorySectionView', 'BoardList'];
const WARM_UP = 3;

interface RefreshSample {
  /** First read to the answer of the last. */
  reads: number;
  /** First read until the frame after the render is painted. */
  painted: number;
  renders: RenderCounts;
}

interface ReadsSample {
  reads: number;
  painted: number;
  /** Each of the four reads on its own. */
  each: Record<'groups' | 'open' | 'done' | 'setting', number>;
}

export function createBoardBench(host: Host, root: Element) {
  const probe = probeStore(pageStore);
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
      void host.emit('tasks-changed', null);
      const { start, readsDone } = await finished;
      await twoFrames();
      const painted = performance.now();
      if (probe.started === before + 1) return { reads: readsDone - start, painted: painted - start, renders: renders.take() };
    }
  }

  /** The reads of a refresh, with no board behind them, and then the same wait for a frame. */
  async function timedReads(): Promise<ReadsSample> {
    const marks = [performance.now()];
    await pageStore.listGroups();
    marks.push(performance.now());
    await pageStore.listOpenTasksForToday();
    marks.push(performance.now());
    await pageStore.listDoneTasks();
    marks.push(performance.now());
    await pageStore.getSetting('pin_mode', 'none');
    marks.push(performance.now());
    await twoFrames();
    const [start, groups, open, done, setting] = marks;
    return {
      reads: setting - start,
      painted: performance.now() - start,
      each: { groups: groups - start, open: open - groups, done: done - open, setting: setting - done },
    };
  }

  /** Completes the probe task, or reopens it: one row leaves one list and joins the other. */
  async function changeOneTask(): Promise<void> {
    probeTaskDone = !probeTaskDone;
    await pageStore.setTaskDone({ id: seeded!.probeTaskId }, probeTaskDone);
  }

  async function showTab(tab: Tab): Promise<{ ms: number; renders: RenderCounts }> {
    if (shownTab() === tab) return { ms: 0, renders: {} };
    renders.take();
    const start = performance.now();
    ($('.titlebar .icon-btn') as HTMLElement).click();
    await twoFrames();
    return { ms: performance.now() - start, renders: renders.take() };
  }

  return {
    /** Seeds the database, then mounts the board and waits until its first refresh is painted. */
    async prepare() {
      seeded = await seed(host);
      const opened = probe.nextRefresh();
      renders.take();
      const start = performance.now();
      render(
        <HostProvider scope={{ host, track: () => {} }}>
          <BoardView store={probe.store} />
        </HostProvider>,
        root,
      );
      await opened;
      await twoFrames();
      return { ...seeded, openMs: performance.now() - start, renders: renders.take(), rows: root.querySelectorAll('.task-item').length };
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

    /** Medians on `tab` of: a refresh after one change, one with nothing changed, the reads alone. */
    async measure(tab: Tab, runs: number) {
      await showTab(tab);
      const changed: RefreshSample[] = [];
      const unchanged: RefreshSample[] = [];
      const reads: ReadsSample[] = [];
      for (let i = 0; i < WARM_UP + runs; i++) {
        // Every other round the reads alone go first, so neither kind always follows the other.
        const early = i % 2 === 1 ? await timedReads() : undefined;
        await changeOneTask();
        const one = await timedRefresh();
        const none = await timedRefresh();
        const alone = early ?? (await timedReads());
        if (i < WARM_UP) continue;
        changed.push(one);
        unchanged.push(none);
        reads.push(alone);
      }
      const summary = (samples: RefreshSample[]) => ({
        reads: median(samples.map((s) => s.reads)),
        painted: median(samples.map((s) => s.painted)),
        renders: samples[samples.length - 1].renders,
        maxRows: Math.max(...samples.map((s) => s.renders.TaskRowView ?? 0)),
      });
      return {
        tab,
        runs,
        rows: root.querySelectorAll('.task-item').length,
        changed: summary(changed),
        unchanged: summary(unchanged),
        readsAlone: {
          reads: median(reads.map((r) => r.reads)),
          painted: median(reads.map((r) => r.painted)),
          each: {
            groups: median(reads.map((r) => r.each.groups)),
            open: median(reads.map((r) => r.each.open)),
            done: median(reads.map((r) => r.each.done)),
            setting: median(reads.map((r) => r.each.setting)),
          },
        },
      };
    },

    /** The reads alone, `runs` times, for a quick look at the channel. */
    async reads(runs: number) {
      const samples: ReadsSample[] = [];
      for (let i = 0; i < runs; i++) samples.push(await timedReads());
      return samples;
    },

    domNodes,
  };
}

export type BoardBench = ReturnType<typeof createBoardBench>;
