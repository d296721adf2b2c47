#!/usr/bin/env python3
"""The board's refresh in the real web view, with 200 open tasks and 10,000 completed ones.

Prints figures, never passes or fails. build/bench/board_bench shows the bench page (page/bench:
the real board on the real store and host channel, under a driver) in the real shell, with the
real host commands and database bridge, on a private desktop of the end-to-end rig (Xvfb,
openbox, its own D-Bus and XDG folders, so a fresh todo.db). The page seeds the file through the
bridge, mounts the board and, per tab, 20 times (after 3 unmeasured rounds):
  - completes or reopens one task, then sends "tasks-changed" and times the board's refresh from
    its first read until the frame after its render has begun (two animation frames), and the
    answer of its last read on the way;
  - times a second refresh with nothing changed, counting the rows it draws again;
  - times the reads a refresh makes on that tab (the completed tasks on the history tab only),
    each carrying its rows, without any board, and those reads plus the same two frames;
  - counts the rows and the JSON bytes of the answers that crossed from the host into the page.
The store sends with each read the version of the rows it holds, and the bridge answers
"unchanged" when nothing was committed since. The history tab is measured again with every read
carrying its rows ("full reads", as a store holding no rows read), beside it in the same run.
"Rendering adds" is measured from the answer of the completed tasks (the read that takes nearly
all of the reads' time) until painted, for the refresh minus for the reads alone: both wait for
the same last read and the same frames, so what is left is the board's own work (render, style,
layout, paint) without the noise of the big read. The whole refresh minus the reads alone of the
same round is shown beside it.
Scrolling: the history is scrolled from top to end; at each step the points down the visible
list that land on blank space (standing in for rows not drawn) are counted.
Searching: with the history shown, Ctrl+F opens its search and each of a few texts is typed into
it a character at a time (3 rounds, each text from an empty search): per keystroke, the time from
the input event until the page's scripts are done (the filter and the render), and until the frame
after the render has begun (two animation frames), median and max; then the same for emptying the
search again, which draws the whole history back; and the filter alone on the same rows.
Memory: after 1, 60 and 120 refreshes on the history tab, the web process's smaps_rollup and the
page's element count. WebKit has no performance.memory, and this WebKitGTK has no call that makes
the page collect its garbage: the page idles 10 s first, so the engine's own collectors run. The
page also holds a weak reference to every list of completed tasks the board read: "histories
alive" counts those not collected yet: the board keeps lists of its own, so a low count shows the
collector has run and holds nothing back; a count near the number read means it has not run.

With --opening N, only the opening is measured, in N fresh programs, each call to the host
during it listed with its start and length; then the completed tasks' read beside reads of the
same rows in other shapes (unsorted, ids only, text only, all text as one value), which tells
whether its time follows sorting, the number of rows or the bytes carried.

With --search, only the opening and the search are run.

With --page DIR, the bench page built into DIR is shown instead of the build's (an earlier build
kept aside, to set it beside the current one on the same machine in the same hour).

Usage: python3 bench/board_refresh.py [--runs N | --opening N | --search] [--page DIR]
(make bench builds the page and runs it)
"""

import argparse
import json
import os
import signal
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from rig import ROOT, Desktop  # noqa: E402

PROGRAM = ROOT / "build" / "bench" / "board_bench"
PAGE = ROOT / "build" / "bench" / "board-page"
TIMEOUT = 1800
# Every completed task holds the first; the others match some, few and none of them.
SEARCHES = ["房东", "看房 下周", "1234", "已完成 99：", "no such"]


def steps(runs):
    """The driver's calls in order, as <phase>=<call>."""
    return [
        "prepare=prepare()",
        "refresh-1=refreshes('history', 1)",
        "memory-1=memory",
        "refresh-60=refreshes('history', 59)",
        "memory-60=memory",
        "refresh-120=refreshes('history', 60)",
        "memory-120=memory",
        "tabs=switchTabs(5)",
        "scroll=scrollHistory(60)",
        f"todo=measure('todo', {runs})",
        f"history=measure('history', {runs})",
        f"history-full=measure('history', {runs}, true)",
        f"search=searchHistory({json.dumps(SEARCHES, ensure_ascii=False)}, 3)",
    ]


def run_bench(calls, page=PAGE):
    with Desktop() as desktop:
        proc = subprocess.Popen([str(PROGRAM), str(page), *calls], env=desktop.env,
                                text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            out, err = proc.communicate(timeout=TIMEOUT)
        finally:
            # Its WebKit helpers share its process group, and may outlive it.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
    phases = {}
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0] == "board-bench":
            phases[parts[1]] = json.loads(parts[2])
    if proc.returncode != 0 or calls[-1].split("=")[0] not in phases:
        sys.exit(f"board_refresh: the bench did not finish (exit {proc.returncode}):\n"
                 + err[-3000:])
    return phases


def ms(value):
    return f"{value:8.1f} ms"


def report(p):
    prep = p["prepare"]
    todo, hist = p["todo"], p["history"]
    print(f"board refresh in the real web view ({prep['groups']} groups, {prep['open']} open "
          f"tasks today, {prep['done']} completed), medians of {todo['runs']} runs")
    if not prep["renders"].get("TaskRowView"):
        print("  WARNING: no row render was counted on opening; the render counts below mean "
              "nothing (was a component renamed?)")
    print(f"{'':34}{'todo tab':>14}{'history tab':>14}")
    rows = [
        ("rows in the page", lambda t: f"{t['rows']:>11d}   "),
        ("store reads alone", lambda t: ms(t["readsAlone"]["reads"]) + "  "),
        ("  of which the completed tasks", lambda t: ms(t["readsAlone"]["each"]["done"]) + "  "),
        ("reads alone + two frames", lambda t: ms(t["readsAlone"]["painted"]) + "  "),
        ("  from the completed tasks' answer", lambda t: ms(t["readsAlone"]["tail"]) + "  "),
        ("refresh after one change, reads", lambda t: ms(t["changed"]["reads"]) + "  "),
        ("refresh after one change, painted", lambda t: ms(t["changed"]["painted"]) + "  "),
        ("  from the completed tasks' answer", lambda t: ms(t["changed"]["tail"]) + "  "),
        ("refresh, nothing changed, painted", lambda t: ms(t["unchanged"]["painted"]) + "  "),
        ("  from the completed tasks' answer", lambda t: ms(t["unchanged"]["tail"]) + "  "),
    ]
    for name, cell in rows:
        print(f"  {name:34}{cell(todo):>14}{cell(hist):>14}")

    def added(t):
        return t["changed"]["tail"] - t["readsAlone"]["tail"]

    def paired(t):
        return t["changed"]["addedPaired"]

    print(f"  {'rendering adds (after the answer)':34}{ms(added(todo)) + '  ':>14}"
          f"{ms(added(hist)) + '  ':>14}")
    print(f"  {'  (whole refresh, paired rounds)':34}{ms(paired(todo)) + '  ':>14}"
          f"{ms(paired(hist)) + '  ':>14}")
    for label, kind in (("rows drawn, one change (max)", "changed"),
                        ("rows drawn, nothing changed (max)", "unchanged")):
        print(f"  {label:34}{todo[kind]['maxRows']:>11d}   {hist[kind]['maxRows']:>11d}")
    t_share = added(todo) / todo["readsAlone"]["reads"]
    h_share = added(hist) / hist["readsAlone"]["reads"]
    print(f"goal todo: rendering adds at most 20 % of the reads: {t_share * 100:.1f} %: "
          + ("met" if t_share <= 0.2 else "MISSED"))
    print(f"goal history: rendering adds at most 2x the reads: {h_share:.3f}x: "
          + ("met" if h_share <= 2 else "MISSED"))

    report_versions(hist, p["history-full"])
    report_opening_goals(prep)

    tabs = p["tabs"]
    print(f"switching tabs, median of 5: to history {tabs['toHistory']:.1f} ms "
          f"({tabs['historyRows']} rows in the page, "
          f"{tabs['historyRenders'].get('HistoryRowView', 0)} "
          f"drawn), back to todo {tabs['toTodo']:.1f} ms; opening the board (todo tab, first "
          f"refresh with the roll-over, painted) {prep['openMs']:.1f} ms")

    report_opening(prep["opening"])

    scroll = p["scroll"]
    print(f"scrolling the history top to end in {scroll['steps']} steps: {scroll['blank']} of "
          f"{scroll['looked']} points down the visible list on blank space, at most "
          f"{scroll['mostRows']} rows in the page (list {scroll['listHeight']} px high)")

    report_search(p["search"])

    m1 = p["memory-1"]
    print("web process memory after 10 s idle, history tab (kB):")
    print(f"  {'':18}{'RSS':>10}{'PSS':>10}{'private dirty':>15}{'anonymous':>11}{'DOM nodes':>11}"
          f"{'histories alive':>17}")
    for name, key in (("after 1 refresh", "memory-1"), ("after 60", "memory-60"),
                      ("after 120", "memory-120")):
        m = p[key]
        print(f"  {name:18}{m['Rss']:>10}{m['Pss']:>10}{m['Private_Dirty']:>15}"
              f"{m['Anonymous']:>11}{m['domNodes']:>11}{m['alive']:>8} of {m['read']:<6}")
    for name, key in (("growth 1 -> 60", "memory-60"), ("growth 1 -> 120", "memory-120")):
        m = p[key]
        print(f"  {name:18}{m['Rss'] - m1['Rss']:>10}{m['Pss'] - m1['Pss']:>10}"
              f"{m['Private_Dirty'] - m1['Private_Dirty']:>15}"
              f"{m['Anonymous'] - m1['Anonymous']:>11}{m['domNodes'] - m1['domNodes']:>11}")
    growth = (p["memory-60"]["Rss"] - m1["Rss"]) / m1["Rss"]
    print(f"goal: RSS after 60 refreshes within 10 % of after 1: {growth * 100:+.1f} %: "
          + ("met" if abs(growth) <= 0.10 else "MISSED"))


def report_versions(held, full):
    """A refresh with nothing changed against one after a change, history tab, both ways."""
    print("history tab, refresh after one change vs with nothing changed (medians; reads: from "
          "its first read to its last answer; painted: until the frame after its render):")
    print(f"  {'':24}{'after a change':>44}{'nothing changed':>44}{'ratio':>8}")
    for name, t in (("reads hold versions", held), ("full reads (as before)", full)):
        c, u = t["changed"], t["unchanged"]
        cells = [f"{x['reads']:6.1f} / {x['painted']:6.1f} ms {x['crossedRows']:>6.0f} rows "
                 f"{x['crossedBytes'] / 1e3:>7.1f} kB" for x in (c, u)]
        print(f"  {name:24}{cells[0]:>44}{cells[1]:>44}{u['reads'] / c['reads'] * 100:>7.1f}%")
    u, c = held["unchanged"], held["changed"]
    share = u["reads"] / c["reads"]
    met = share <= 0.05 and u["crossedRows"] == 0
    # Painted adds the same two frames of waiting to both; a refresh that changes nothing draws
    # nothing in them.
    print(f"goal: nothing changed costs at most 5 % of a refresh after a change (reads), no rows "
          f"crossing: {share * 100:.1f} % ({u['painted'] / c['painted'] * 100:.1f} % painted), "
          f"{u['crossedRows']:.0f} rows: " + ("met" if met else "MISSED"))


def report_opening_goals(prep):
    o = prep["opening"]
    met = o["rowsPainted"] <= 150 and prep["openMs"] <= 300
    print(f"goal: opening, first rows painted within 150 ms and whole within 300 ms: "
          f"{o['rowsPainted']:.1f} ms, {prep['openMs']:.1f} ms: " + ("met" if met else "MISSED"))


def report_search(s):
    """Each keystroke into the history's search, and emptying it again."""
    print(f"searching the history ({s['done']} completed), per keystroke, {s['rounds']} rounds "
          f"(ms; script: until filtered and rendered; painted: until the frame after):")
    print(f"  {'typed':26}{'keys':>6}{'script med':>12}{'max':>8}{'painted med':>13}{'max':>8}"
          f"{'rows drawn':>12}  matches as typed")
    lines = [(q["query"], q) for q in s["queries"]] + [("(all keystrokes)", s["all"]),
                                                        ("(emptied again)", s["reset"])]
    for name, q in lines:
        matches = ", ".join(f"{n}" for _, n in q["matches"]) if name[0] != "(" else ""
        print(f"  {name:26}{q['keystrokes']:>6}{q['scriptMedian']:>12.1f}{q['scriptMax']:>8.1f}"
              f"{q['paintedMedian']:>13.1f}{q['paintedMax']:>8.1f}{q['rowsDrawnMax']:>12}"
              f"  {matches}")
    print(f"  the filter alone on the same rows: median {s['filterMedian']:.2f} ms, max "
          f"{s['filterMax']:.2f} ms per keystroke; lower-casing a freshly read list once "
          f"{s['foldOnce']:.1f} ms")
    if not s["closed"]:
        print("  WARNING: Escape left the search open")


def report_opening(o):
    """Where the opening went: each call to the host, when the rows came and were painted."""
    print(f"  opening, from mounting the board (ms; the database's first load before it: "
          f"{o['loadMs']:.1f}):")
    print(f"    {0:8.1f} +{o['mountMs']:7.1f}  mounting (first render and its layout effects)")
    for call in o["calls"]:
        print(f"    {call['start']:8.1f} +{call['ms']:7.1f}  {call['name']}")
    for stall in o["stalls"]:
        print(f"    {stall['start']:8.1f} +{stall['ms']:7.1f}  (no frame)")
    print(f"    {o['rowsShown']:8.1f}           first rows in the page")
    print(f"    {o['rowsPainted']:8.1f}           first rows painted")
    a = o["answer"]
    print(f"  the completed tasks' answer ({a['text'] / 1e6:.1f} MB of JSON), its page side redone: "
          f"parse {a['parse']:.1f} ms, posted between worlds {a['post']:.1f} ms")


def report_openings(preps):
    """The median opening of several programs, and the breakdown of the one nearest to it."""
    times = sorted(prep["openMs"] for prep in preps)
    middle = times[len(times) // 2] if len(times) % 2 else (times[len(times) // 2 - 1]
                                                           + times[len(times) // 2]) / 2
    print(f"opening the board (todo tab, first refresh with the roll-over, painted): median "
          f"{middle:.1f} ms of {len(times)} programs ({', '.join(f'{t:.0f}' for t in times)})")
    report_opening(min(preps, key=lambda prep: abs(prep["openMs"] - middle))["opening"])


def report_sizes(samples):
    """What the completed tasks' read costs follows, medians over the programs."""
    def middle(values):
        values = sorted(values)
        n = len(values)
        return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2

    names = (("asRead", "as the board reads them"), ("unsorted", "the same rows unsorted"),
             ("ids", "only their ids"), ("content", "only their text column"),
             ("oneText", "all their text as one value"))
    print("the completed tasks' read against reads of the same rows in other shapes (median ms):")
    for key, label in names:
        print(f"  {label:34}{middle([s[key] for s in samples]):8.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=20, help="measured rounds per tab (default 20)")
    parser.add_argument("--search", action="store_true",
                        help="only open the board and time typing into the history's search")
    parser.add_argument("--opening", type=int, metavar="N",
                        help="only open the board, in N fresh programs, and show where it went")
    parser.add_argument("--page", type=Path, default=PAGE, metavar="DIR",
                        help="the bench page to show (default: the build's)")
    args = parser.parse_args()
    for needed, how in ((PROGRAM, "cmake --build --preset default --target benchmarks"),
                        (args.page / "index.html",
                         "cmake --build --preset default --target benchmarks")):
        if not needed.exists():
            sys.exit(f"{needed} is missing: run `{how}` first")
    if args.search:
        phases = run_bench(["prepare=prepare()", steps(args.runs)[-1]], args.page)
        report_search(phases["search"])
    elif args.opening:
        runs = [run_bench(["prepare=prepare()", "sizes=answerSizes(10)"], args.page)
                for _ in range(args.opening)]
        report_openings([run["prepare"] for run in runs])
        report_sizes([run["sizes"] for run in runs])
    else:
        report(run_bench(steps(args.runs), args.page))


if __name__ == "__main__":
    main()
