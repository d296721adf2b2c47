"""How often the board reloads its lists for one thing the user does, on the real program: the
page calls the host reads are logged by a library preloaded into it (page_call_log.c), and a
reload is counted by its read of the groups, the first thing every reload reads."""

import json
import re
import subprocess
from pathlib import Path

from rig import wait_until
from test_quick_entry import ProgramSession
from test_tray import LABELS, MENU_PATH, Watcher, bus

HERE = Path(__file__).resolve().parent
FIRST_ROW_CHECKBOX = (22, 93)
BOARD_FREE_POINT = (150, 455)  # bare board surface below the quick entry's place

GROUPS_READ = re.compile(r"\bFROM task_groups\b")
COMPLETION = re.compile(r"\bSET done = ")


def is_read(call, pattern):
    return call.get("cmd") == "db.select" and pattern.search(call["args"].get("query", ""))


def is_roll_over_check(call):
    # The roll-over that opens the board's first reload and each reload of its minute timer.
    return call.get("cmd") == "db.select" and call["args"].get("values") == ["last_open_date"]


class BoardReloads(ProgramSession):
    seed = ProgramSession.seed + """
        INSERT INTO tasks (content, due_date) VALUES ('one', '{today}'), ('two', '{today}'),
            ('three', '{today}');"""

    def start_program(self):
        self.call_log = self.desktop.home / "page-calls.log"
        shim = self.desktop.home / "page_call_log.so"
        subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", str(shim),
                        str(HERE / "page_call_log.c"), "-ldl"], check=True)
        self.watcher = Watcher(self.desktop)
        self.addCleanup(self.watcher.stop)
        self.desktop.start_program({"QUILLET_STARTUP_TRACE": "1", "LD_PRELOAD": str(shim),
                                    "QUILLET_TEST_CALL_LOG": str(self.call_log)})
        self.tray = self.watcher.wait("registered")["service"]

    def calls(self):
        found = []
        for line in self.call_log.read_text(errors="replace").splitlines():
            try:
                call = json.loads(line)
            except ValueError:
                continue
            if isinstance(call, dict) and isinstance(call.get("args"), dict):
                found.append(call)
        return found

    def event_reloads(self, calls):
        """The index of each reload that answered an event rather than the timer or the opening."""
        reloads, timed = [], 0
        for index, call in enumerate(calls):
            if is_roll_over_check(call):
                timed += 1
            elif is_read(call, GROUPS_READ):
                if timed:
                    timed -= 1
                else:
                    reloads.append(index)
        return reloads

    def reloads_for(self, act):
        """The board's reloads caused by `act`, counted up to a completion clicked on the board
        afterwards: every reload the act asked for starts before that click's call."""
        mark = len(self.calls())
        act()
        self.wait_entry_hidden()
        self.click_board(FIRST_ROW_CHECKBOX)
        barrier = wait_until(lambda: next((mark + i for i, c in enumerate(self.calls()[mark:])
                                           if c.get("cmd") == "db.execute"
                                           and COMPLETION.search(c["args"].get("query", ""))),
                                          None), what="the completion's call")
        # The completion's own reload, so that the next count starts with nothing under way.
        wait_until(lambda: [i for i in self.event_reloads(self.calls()) if i > barrier],
                   what="the completion's reload")
        return len([i for i in self.event_reloads(self.calls()) if mark <= i < barrier])

    def save_through(self, show):
        def act():
            show()
            self.desktop.type_text("saved line")
            self.desktop.key("Return")
        return act

    def by_hotkey(self):
        self.show_entry()

    def by_tray(self):
        entry_id = next(i for i, props in (c[:2] for c in bus(self.desktop, "layout", self.tray,
                                                              MENU_PATH)[2])
                        if props.get("label") == LABELS["quick_entry"])
        bus(self.desktop, "clicked", self.tray, MENU_PATH, entry_id)
        wait_until(self.entry_focused, what="the quick entry with the focus")

    def left_for_the_board(self):
        self.show_entry()
        self.desktop.type_text("kept line")
        self.click_board(BOARD_FREE_POINT)

    def test_each_change_reloads_the_board_once(self):
        cases = (("saved, shown by its hotkey", self.save_through(self.by_hotkey), 1),
                 ("saved, shown from the tray", self.save_through(self.by_tray), 1),
                 ("left without a save for the board", self.left_for_the_board, 0))
        for name, act, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.reloads_for(act), expected)

