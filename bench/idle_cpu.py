#!/usr/bin/env python3
"""CPU time of the whole program while nobody uses it, with an empty database and with a long
history (200 open and 10,000 completed tasks), each with the board shown and with the board and
the quick entry hidden.

Prints figures, never passes or fails. For each database a fresh private desktop from the
end-to-end rig (Xvfb + openbox + its own D-Bus) and a fresh program; once the board has drawn its
first reload and come to rest, the user and system times of the program and every descendant
(its web processes) are read from /proc over the window, the pointer resting away from the board.
Then Ctrl+Shift+B hides the board and the same window is read again. The goal: the long history
idles within 1.5 times the empty database's CPU. The board reloads once a minute by itself, so a
window of 60 s or more holds at least one of those reloads.

Usage: python3 bench/idle_cpu.py [--seconds N]   (make bench runs it with the default, 60)
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from click_through_cpu import cpu_used  # noqa: E402
from rig import Desktop, wait_until  # noqa: E402

AWAY = (-200, 300)  # left of the board, on the bare desktop
GOAL_RATIO = 1.5
BOARD_KEYS = "ctrl+shift+b"

LONG_HISTORY = """
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO tasks (content, done, due_date, completed_at)
  SELECT '已完成 ' || i || '：给房东打电话，约下周看房', 1, date('now', 'localtime', '-' || (i % 300) || ' days'),
         strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || i || ' minutes')
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO tasks (content, urgent, due_date)
  SELECT '待办 ' || i || '：整理本周的周报和下周计划', i % 7 = 0, date('now', 'localtime') FROM n;
"""


def measure(program, seconds):
    """CPU % of one core over the window: (the host, its web processes), and how many processes."""
    used, elapsed = cpu_used(program, seconds)
    processes = len(used)
    host = used.pop(program.pid, 0)
    return (100 * host / elapsed, 100 * sum(used.values()) / elapsed), processes


def idle_run(seed, seconds):
    """(CPU % with the board shown, CPU % with both windows hidden, processes) for one program."""
    with Desktop() as desktop:
        desktop.create_database(seed)
        program = desktop.start_program({"QUILLET_STARTUP_TRACE": "1"})
        board = desktop.wait_window("Quillet", only_visible=True, timeout=60)
        info = desktop.window_info(board)
        wait_until(lambda: "page-ready main " in desktop.program_stderr(), timeout=60,
                   what="the board's page")
        wait_until(lambda: desktop.stable(info["x"], info["y"], info["width"], info["height"]),
                   timeout=120, what="the board's drawing to come to rest")
        desktop.move_pointer(info["x"] + AWAY[0], info["y"] + AWAY[1])
        shown, processes = measure(program, seconds)

        desktop.run(["xdotool", "windowactivate", "--sync", str(board)], check=False)
        desktop.key(BOARD_KEYS)
        wait_until(lambda: desktop.window_info(board)["map_state"] != "IsViewable",
                   what="the board to hide")
        entry = desktop.find_windows("快速录入", only_visible=True)
        if entry:
            raise RuntimeError("the quick entry is shown")
        hidden, _ = measure(program, seconds)
        if program.poll() is not None:
            raise RuntimeError(f"the program ended: {desktop.program_stderr()[-2000:]}")
    return shown, hidden, processes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    empty = idle_run(None, args.seconds)
    long = idle_run(LONG_HISTORY, args.seconds)
    print(f"idle CPU over {args.seconds:.0f} s windows (% of one core: host + web processes, "
          f"{empty[2]} and {long[2]} processes in all):")
    print(f"  {'':24}{'empty':>22}{'200 + 10,000':>22}{'ratio':>8}")
    for name, index in (("board shown", 0), ("board and entry hidden", 1)):
        a, b = empty[index], long[index]
        ratio = sum(b) / sum(a) if sum(a) > 0 else float("inf")
        print(f"  {name:24}{sum(a):7.3f}% ({a[0]:.2f} + {a[1]:.2f})"
              f"{sum(b):7.3f}% ({b[0]:.2f} + {b[1]:.2f}){ratio:7.2f}x")
    print(f"  (goal: the long history within {GOAL_RATIO}x the empty database)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
