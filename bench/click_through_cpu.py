#!/usr/bin/env python3
"""CPU time of the whole program while click-through is on and the pointer rests away from the
board, beside the same board idle with click-through off.

Prints figures, never passes or fails. A fresh private desktop from the end-to-end rig (Xvfb +
openbox + its own D-Bus). The board is started, its first reload drawn, and then for each state
the user and system times of the program and every descendant (its web processes) are read from
/proc/<pid>/stat at the start and the end of the window. The goal for the hover watcher is under
0.5 % of one core for the whole tree.

Usage: python3 bench/click_through_cpu.py [--seconds N]   (make bench runs it with the default, 60)
"""

import argparse
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from rig import Desktop, wait_until  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
GHOST_BUTTON = (285, 23)
GHOST_BUTTON_RECT = (273, 11, 24, 24)
AWAY = (-200, 300)  # left of the board, on the bare desktop
ACCENT_SOFT = "#eef1fe"
GOAL_PERCENT = 0.5


def stat_fields(pid):
    text = Path(f"/proc/{pid}/stat").read_text()
    # The command name may hold spaces and parentheses; the fields follow its last ")".
    return text[text.rindex(")") + 2:].split()


def tree(root):
    """The process and all its descendants now living."""
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                children.setdefault(int(stat_fields(entry.name)[1]), []).append(int(entry.name))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(root):
    """User + system seconds of each process of the tree, by pid."""
    times = {}
    for pid in tree(root):
        try:
            fields = stat_fields(pid)
        except OSError:
            continue  # ended meanwhile
        times[pid] = (int(fields[11]) + int(fields[12])) / TICKS
    return times


def cpu_used(program, seconds):
    """Seconds of CPU each process of the tree used over a window of `seconds`, and the window's
    length as measured."""
    before = cpu_seconds(program.pid)
    started = time.monotonic()
    # Not a wait on a condition: the window over which the CPU time is read.
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    after = cpu_seconds(program.pid)
    return {pid: after[pid] - before.get(pid, 0) for pid in after}, elapsed


def measure(program, seconds):
    used, elapsed = cpu_used(program, seconds)
    return 100 * sum(used.values()) / elapsed, len(used)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    with Desktop() as desktop:
        program = desktop.start_program({"QUILLET_STARTUP_TRACE": "1"})
        board = desktop.wait_window("Quillet", only_visible=True, timeout=60)
        info = desktop.window_info(board)
        at = lambda offset: (info["x"] + offset[0], info["y"] + offset[1])

        def ghost_on():
            x, y = at(GHOST_BUTTON_RECT[:2])
            return desktop.colours(x, y, *GHOST_BUTTON_RECT[2:]).get(ACCENT_SOFT, 0) > 200

        wait_until(lambda: "page-ready main " in desktop.program_stderr(), timeout=60,
                   what="the board's page")
        wait_until(lambda: desktop.stable(info["x"], info["y"], info["width"], info["height"]),
                   timeout=60, what="the board's drawing to come to rest")
        desktop.move_pointer(*at(AWAY))
        idle, processes = measure(program, args.seconds)

        desktop.click(*at(GHOST_BUTTON))
        desktop.move_pointer(*at(AWAY))
        wait_until(ghost_on, what="the click-through button shown on")
        wait_until(lambda: desktop.input_shape(board) == [], what="the board to let clicks through")
        on, _ = measure(program, args.seconds)
        if program.poll() is not None or desktop.input_shape(board) != []:
            print("click-through: the program ended or click-through went off", file=sys.stderr)
            return 1

    print(f"click-through CPU over {args.seconds:.0f} s, {processes} processes "
          f"(% of one core, whole tree):")
    print(f"  idle, click-through off   {idle:6.3f} %")
    print(f"  click-through on          {on:6.3f} %")
    print(f"  the hover watcher's share {on - idle:6.3f} %   (goal under {GOAL_PERCENT} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
