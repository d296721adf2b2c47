#!/usr/bin/env python3
"""Start-up time and idle memory of our program beside a minimal GTK + WebKit program.

Prints figures, never passes or fails. Every run gets a fresh private desktop from the end-to-end
rig (Xvfb + openbox + its own D-Bus, fresh XDG folders), so no run inherits caches from another.

  start-up   spawn -> the "main" page's first script. Each page stamps its first script with the
             wall clock and the program prints `quillet-trace: page-ready <label> <ms since
             1970>` with QUILLET_STARTUP_TRACE=1; time.time() is read just before the spawn.
  memory     once every window's page has reported, 3 s more, then Rss and Pss from
             /proc/<pid>/smaps_rollup summed over the program and all its descendants; and
             from /proc/<pid>/smaps the Rss of each mapped file, the heap and anonymous
             memory, to show where our tree differs from the minimal one with two views.

The minimal program (bench/minimal/minimal.c) is built here into build/bench/minimal with cc and
pkg-config. Its levers are chosen by flags; the rig's launcher passes no arguments, so the flags
go through BENCH_MINIMAL_FLAGS, which the program reads the same way.

Usage: python3 bench/startup_memory.py [--runs N]   (make bench runs it with the default, 5)
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from rig import BINARY, Desktop, RigError, wait_until  # noqa: E402

MINIMAL_SOURCE = ROOT / "bench" / "minimal" / "minimal.c"
MINIMAL_BINARY = ROOT / "build" / "bench" / "minimal"
PACKAGES = ["gtk+-3.0", "webkit2gtk-4.1", "x11"]

IDLE_SECONDS = 3.0
READY_TIMEOUT = 30.0
OUR_LEVERS = "--ephemeral --cache-viewer --accel-never --no-page-cache"
KINDS = ("host", "network", "web", "other")


class Config:
    def __init__(self, key, name, binary, flags=None, labels=("main",)):
        self.key, self.name, self.binary = key, name, binary
        self.flags = flags  # None for our program, a flag string for the minimal one
        self.labels = labels
        self.runs = []
        self.failures = []

    def env(self):
        env = {"QUILLET_STARTUP_TRACE": "1"}
        if self.flags is not None:
            env["BENCH_MINIMAL_FLAGS"] = self.flags
        return env


def configs():
    two = ("main", "entry")
    m = MINIMAL_BINARY
    return [
        Config("ours", "quillet (ours), 2 windows", BINARY, labels=two),
        Config("default", "minimal: defaults, 1 view", m, ""),
        Config("ephemeral", "minimal: + ephemeral", m, "--ephemeral"),
        Config("cache", "minimal: + cache-viewer", m, "--cache-viewer"),
        Config("accel", "minimal: + accel-never", m, "--accel-never"),
        Config("pagecache", "minimal: + no-page-cache", m, "--no-page-cache"),
        Config("levers1", "minimal: our levers, 1 view", m, OUR_LEVERS),
        Config("levers2", "minimal: our levers, 2 related views", m,
               OUR_LEVERS + " --two-views --related", labels=two),
        Config("indep2", "minimal: defaults, 2 independent views", m, "--two-views", labels=two),
    ]


# --- building the minimal program -------------------------------------------------------------

def build_minimal():
    if not BINARY.exists():
        sys.exit(f"{BINARY} is missing: run `make build` first")
    if (MINIMAL_BINARY.exists()
            and MINIMAL_BINARY.stat().st_mtime >= MINIMAL_SOURCE.stat().st_mtime):
        return
    MINIMAL_BINARY.parent.mkdir(parents=True, exist_ok=True)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", *PACKAGES], check=True,
                           capture_output=True, text=True).stdout.split()
    argv = ["cc", "-std=gnu11", "-O2", "-Wall", "-Wextra", "-o", str(MINIMAL_BINARY),
            str(MINIMAL_SOURCE), *flags]
    print("building:", shlex.join(argv), flush=True)
    subprocess.run(argv, check=True)


# --- the process tree and its memory --------------------------------------------------------------

def process_table():
    """{pid: (ppid, comm)} for every process now alive."""
    table = {}
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            stat = Path(entry.path, "stat").read_text()
        except OSError:
            continue
        # comm is in parentheses and may itself hold spaces or parentheses.
        head, _, tail = stat.rpartition(")")
        comm = head.split("(", 1)[1]
        table[int(entry.name)] = (int(tail.split()[1]), comm)
    return table


def descendants(root):
    table = process_table()
    children = {}
    for pid, (ppid, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        if pid in table:
            found.append((pid, table[pid][1]))
            queue.extend(children.get(pid, []))
    return found


def kind_of(pid, comm, root):
    if pid == root:
        return "host"
    if comm.startswith("WebKitNetwork"):
        return "network"
    if comm.startswith("WebKitWebProc"):
        return "web"
    return "other"


def rollup_kb(pid):
    values = {}
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    for line in text.splitlines():
        name, _, rest = line.partition(":")
        if name in ("Rss", "Pss"):
            values[name] = int(rest.split()[0])
    return values if len(values) == 2 else None


def mapping_rss(pid):
    """Rss in kB of each mapped file (by its name) and of the heap and anonymous memory."""
    found = {}
    name = None
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return found
    for line in text.splitlines():
        fields = line.split()
        if fields and not fields[0].endswith(":"):  # a mapping's header: range, mode, ...
            name = fields[5] if len(fields) > 5 else "[anon]"
            name = name.rsplit("/", 1)[-1] if name.startswith("/") else name
        elif fields and fields[0] == "Rss:" and name is not None:
            found[name] = found.get(name, 0) + int(fields[1])
    return found


def tree_memory(root):
    memory = {kind: {"Rss": 0, "Pss": 0, "count": 0} for kind in KINDS}
    for pid, comm in descendants(root):
        values = rollup_kb(pid)
        if values is None:
            continue
        slot = memory[kind_of(pid, comm, root)]
        slot["Rss"] += values["Rss"]
        slot["Pss"] += values["Pss"]
        slot["count"] += 1
        mappings = slot.setdefault("mappings", {})
        for name, kb in mapping_rss(pid).items():
            mappings[name] = mappings.get(name, 0) + kb
    return memory


# --- one run -------------------------------------------------------------------------------

def ready_times(text):
    times = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[:2] == ["quillet-trace:", "page-ready"]:
            times.setdefault(parts[2], float(parts[3]))
    return times


def measure(config):
    with Desktop() as desktop:
        time.sleep(0.2)  # let the fresh desktop settle before the clock starts
        env = config.env()
        spawn_ms = time.time() * 1e3
        proc = desktop.start_program(extra_env=env, binary=config.binary)

        def all_ready():
            if proc.poll() is not None:
                raise RigError(f"exited with {proc.returncode}: {desktop.program_stderr()[-500:]}")
            times = ready_times(desktop.program_stderr())
            return times if all(label in times for label in config.labels) else None

        times = wait_until(all_ready, timeout=READY_TIMEOUT, interval=0.05,
                           what="the pages to report ready")
        time.sleep(IDLE_SECONDS)
        if proc.poll() is not None:
            raise RigError(f"exited with {proc.returncode} while idle")
        memory = tree_memory(proc.pid)
    run = {f"{label}_ms": times[label] - spawn_ms for label in config.labels}
    run["memory"] = memory
    run["rss"] = sum(memory[k]["Rss"] for k in KINDS)
    run["pss"] = sum(memory[k]["Pss"] for k in KINDS)
    run["web"] = memory["web"]["count"]
    return run


# --- figures -----------------------------------------------------------------------------------

def median(values):
    return statistics.median(values) if values else None


def mib(kb):
    return None if kb is None else kb / 1024


def fmt(value, width, digits=1):
    return ("n/a" if value is None else f"{value:.{digits}f}").rjust(width)


def summary(config):
    runs = config.runs
    webs = sorted({r["web"] for r in runs})
    return {
        "main": median([r["main_ms"] for r in runs]),
        "entry": median([r["entry_ms"] for r in runs if "entry_ms" in r]),
        "rss": mib(median([r["rss"] for r in runs])),
        "pss": mib(median([r["pss"] for r in runs])),
        "web": "n/a" if not webs else (str(webs[0]) if len(webs) == 1 else
                                       f"{webs[0]}-{webs[-1]}"),
        "kinds": {k: (mib(median([r["memory"][k]["Rss"] for r in runs])),
                      mib(median([r["memory"][k]["Pss"] for r in runs]))) for k in KINDS},
        "spread": (min(r["main_ms"] for r in runs), max(r["main_ms"] for r in runs))
        if runs else (None, None),
    }


def print_mapping_gap(all_configs, key, against):
    """Where our tree's RSS differs from the minimal program's: per process kind, the mapped
    files (code, fonts, data) and the heap and anonymous memory, by median over the runs."""
    found = {c.key: c for c in all_configs}
    ours, base = found[key], found[against]
    if not ours.runs or not base.runs:
        return
    print()
    print(f"Where {ours.name} differs from {base.name}, median RSS in MiB (0.2 and over):")
    for kind in KINDS:
        def medians(config):
            names = {n for r in config.runs for n in r["memory"][kind].get("mappings", {})}
            return {n: median([r["memory"][kind].get("mappings", {}).get(n, 0)
                               for r in config.runs]) for n in names}
        a, b = medians(ours), medians(base)
        gaps = sorted(((a.get(n, 0) - b.get(n, 0), n) for n in set(a) | set(b)), reverse=True)
        shown = [(gap, n) for gap, n in gaps if abs(gap) >= 0.2 * 1024]
        if shown:
            print(f"  {kind}: " + ", ".join(f"{n} {gap / 1024:+.1f}" for gap, n in shown))


def print_report(all_configs, runs_wanted):
    width = max(len(c.name) for c in all_configs)
    sums = {c.key: summary(c) for c in all_configs}
    print()
    print(f"Medians of {runs_wanted} runs each (memory in MiB; start-up from spawn, ms)")
    print()
    header = (f"{'program':<{width}}  {'start-up main':>13}  {'min..max':>15}  "
              f"{'RSS':>7}  {'PSS':>7}  {'web procs':>9}  {'runs':>4}")
    print(header)
    print("-" * len(header))
    for c in all_configs:
        s = sums[c.key]
        lo, hi = s["spread"]
        spread = "n/a" if lo is None else f"{lo:.0f}..{hi:.0f}"
        print(f"{c.name:<{width}}  {fmt(s['main'], 13)}  {spread:>15}  {fmt(s['rss'], 7)}  "
              f"{fmt(s['pss'], 7)}  {s['web']:>9}  {len(c.runs):>4}")
    print()
    print("Second (hidden) window's page ready, median ms from spawn:")
    for c in all_configs:
        if "entry" in c.labels:
            print(f"  {c.name:<{width}}  entry {fmt(sums[c.key]['entry'], 8)}   "
                  f"(main {fmt(sums[c.key]['main'], 8)})")
    print()
    shown = [k for k in KINDS if k != "other" or
             any(r["memory"]["other"]["count"] for c in all_configs for r in c.runs)]
    print("Memory by process kind, median RSS / PSS in MiB:")
    line = f"{'program':<{width}}" + "".join(f"  {k + ' RSS / PSS':>19}" for k in shown)
    print(line)
    print("-" * len(line))
    for c in all_configs:
        kinds = sums[c.key]["kinds"]
        cells = "".join(f"  {fmt(kinds[k][0], 9)} / {fmt(kinds[k][1], 7)}" for k in shown)
        print(f"{c.name:<{width}}{cells}")
    for c in all_configs:
        for failure in c.failures:
            print(f"failed run of {c.name}: {failure}")

    print_mapping_gap(all_configs, "ours", "levers2")
    print()
    ours, base = sums["ours"], sums["default"]
    if ours["main"] is None or base["main"] is None:
        print("start-up goal: no figures")
    else:
        ratio = ours["main"] / base["main"]
        limit = 1.1 * base["main"]
        verdict = ("met" if ours["main"] <= limit else
                   f"MISSED by {ours['main'] - limit:.1f} ms over the limit")
        print(f"start-up goal (ours <= 1.1 x minimal default): ours {ours['main']:.1f} ms, "
              f"minimal {base['main']:.1f} ms, ratio {ratio:.2f}, limit {limit:.1f} ms: {verdict}")
    if ours["rss"] is None or base["rss"] is None:
        print("memory goal: no figures")
    else:
        verdict = ("met" if ours["rss"] <= base["rss"] else
                   f"MISSED by {ours['rss'] - base['rss']:.1f} MiB")
        print(f"memory goal (our whole tree, 2 windows, RSS <= minimal default, 1 view): "
              f"ours {ours['rss']:.1f} MiB, minimal {base['rss']:.1f} MiB: {verdict}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5, help="runs per program (default 5)")
    args = parser.parse_args()

    build_minimal()
    all_configs = configs()
    started = time.monotonic()
    # One discarded run of each binary first, so disk caches are warm for every measured run.
    for c in (all_configs[0], all_configs[1]):
        try:
            measure(c)
        except RigError as error:
            print(f"warm-up of {c.name} failed: {error}", flush=True)
    # Round-robin, so slow drift of the machine spreads over all programs alike.
    for n in range(args.runs):
        for c in all_configs:
            try:
                c.runs.append(measure(c))
                r = c.runs[-1]
                print(f"run {n + 1}/{args.runs} {c.name}: main {r['main_ms']:.0f} ms, "
                      f"RSS {mib(r['rss']):.1f} MiB, PSS {mib(r['pss']):.1f} MiB", flush=True)
            except RigError as error:
                c.failures.append(str(error))
                print(f"run {n + 1}/{args.runs} {c.name}: failed: {error}", flush=True)
    print_report(all_configs, args.runs)
    print(f"\nbench took {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()
