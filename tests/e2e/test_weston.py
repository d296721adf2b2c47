"""The real program in a real Wayland session: weston with XWayland and a private session bus. The
program draws on XWayland; its global shortcuts go through the desktop portal when one offers
them, else through a key grab on the XWayland display, which hears only keys that weston hands to
one of XWayland's windows.

Set QUILLET_E2E_SHOTS to a folder to keep the pictures taken here.
"""

import os
import subprocess
import time
import unittest
from pathlib import Path

from portal_control import portal_control, start_portal
from rig import read_rows, wait_until
from weston import WestonSession, weston_missing

SHOTS = os.environ.get("QUILLET_E2E_SHOTS")

BOARD, ENTRY = "Quillet", "快速录入"
BOARD_SIZE = (340, 540)
TRACE = {"QUILLET_STARTUP_TRACE": "1"}
DIAGNOSTIC = ("Failed to setup app: error encountered during setup hook: "
              "HotKey already registered: Ctrl+Shift+Space\n")
NO_PORTAL = "no desktop portal offers global shortcuts"
TODAY = time.strftime("%Y-%m-%d")

# Where things sit on the board, from its top-left corner.
GHOST_BUTTON = (285, 23)
PIN_BUTTON = (317, 23)
FIRST_CHECKBOX = (22, 93)
FIRST_ROW_RECT = (0, 78, 340, 31)
OVERLAY_RECT = (0, 0, 340, 16)  # the error overlay's red band opens across the top
PANEL, ACCENT_SOFT, OVERLAY_RED = "#ffffff", "#eef1fe", "#e03131"

MISSING = weston_missing()


def keep(shot, name):
    if SHOTS:
        Path(SHOTS).mkdir(parents=True, exist_ok=True)
        Path(SHOTS, name).write_bytes(shot.read_bytes())


def wait_started(test, session):
    """The program on the session, once both pages run: the board and the entry's window."""
    program = session.start_program(TRACE)
    board = session.wait_window(BOARD, only_visible=True, timeout=60)
    wait_until(lambda: "page-ready entry " in session.program_stderr(), timeout=60,
               what="the quick entry's page")
    entries = session.find_windows(ENTRY)
    test.assertEqual(len(entries), 1)
    test.assertEqual(session.window_info(entries[0])["map_state"], "IsUnMapped")
    info = session.window_info(board)
    test.assertEqual((info["width"], info["height"]), BOARD_SIZE)
    return program, board, entries[0]


def assert_second_copy_ends(test, session, program, board):
    returncode, stderr = session.run_second_copy()
    test.assertNotEqual(returncode, 0)
    test.assertIn(DIAGNOSTIC, stderr)
    test.assertIsNone(program.poll(), "the first copy runs on")
    test.assertEqual(session.window_info(board)["map_state"], "IsViewable")


@unittest.skipIf(MISSING, MISSING)
class HeadlessWithThePortal(unittest.TestCase):
    """No input devices at all: everything the program does here comes from the portal."""

    def portal(self, session, method, *args):
        return portal_control(session, method, *args)

    def portal_calls(self, session):
        return self.portal(session, "Calls")

    def test_the_board_draws_and_the_portal_runs_the_shortcuts_of_one_copy(self):
        with WestonSession() as session:
            start_portal(session)
            program, board, entry = wait_started(self, session)

            # A rootless XWayland cannot read back its root window: the board's own picture.
            shot = session.window_shot(board)
            wait_until(lambda: session.colours(0, 0, *BOARD_SIZE, session.window_shot(board, shot))
                       .get(ACCENT_SOFT, 0) > 100, timeout=30, interval=0.2,
                       what="the board to paint")
            keep(shot, "weston-headless-board.png")
            self.assertGreater(session.colours(0, 0, *BOARD_SIZE, shot).get(PANEL, 0),
                               BOARD_SIZE[0] * BOARD_SIZE[1] // 2)

            calls = self.portal_calls(session)
            self.assertEqual([c["method"] for c in calls],
                             ["Register", "CreateSession", "BindShortcuts"])
            self.assertEqual([s[0] for s in calls[2]["shortcuts"]],
                             ["show_quick_entry", "toggle_board"])
            self.assertNotIn(NO_PORTAL, session.program_stderr())

            self.portal(session, "Press", "show_quick_entry")
            wait_until(lambda: session.window_info(entry)["map_state"] == "IsViewable",
                       timeout=30, what="the quick entry from the portal's shortcut")

            assert_second_copy_ends(self, session, program, board)
            self.assertEqual(len(self.portal_calls(session)), 3, "the second copy bound nothing")


@unittest.skipIf(MISSING, MISSING)
class WithASeat(unittest.TestCase):
    """weston's keyboard and pointer stand for the user's: every press goes through the
    compositor, which hands it to the surface under the pointer or with the focus."""

    def test_pin_modes_click_through_and_the_key_grab_without_a_portal(self):
        with WestonSession(seat=True) as session:
            self.session = session
            # A window of weston's own, not XWayland's, under where the board will lie.
            self.demo_log = session.home / "demo.log"
            with open(self.demo_log, "wb") as log:
                session.spawn(["stdbuf", "-oL", "weston-eventdemo", "--no-border",
                               "--width=1200", "--height=740", "--log-key", "--log-button"],
                              stdout=log, stderr=subprocess.STDOUT)
            wait_until(lambda: session.colours(0, 0, session.width, session.height)
                       .get("#ff0000", 0) > 10000, timeout=30, interval=0.2,
                       what="weston's own window")
            self.db_file = session.create_database(
                f"INSERT INTO tasks (content, due_date) VALUES ('浇花', '{TODAY}');")

            program, board, entry = wait_started(self, session)
            said = [line for line in session.program_stderr().splitlines() if NO_PORTAL in line]
            self.assertEqual(len(said), 1, session.program_stderr())
            info = session.window_info(board)
            self.origin = (info["x"], info["y"])
            wait_until(self.list_drawn, timeout=30, interval=0.2, what="the board's first list")

            self.check_pin_modes(board)
            self.check_click_through(board)

            # The grab hears the keys while the board has the focus.
            session.key("ctrl+shift+space")
            wait_until(lambda: session.window_info(entry)["map_state"] == "IsViewable",
                       timeout=30, what="the quick entry from the grabbed keys")
            session.key("Escape")
            wait_until(lambda: session.window_info(entry)["map_state"] == "IsUnMapped",
                       timeout=30, what="the quick entry to hide")

            assert_second_copy_ends(self, session, program, board)

            # With weston's own window in front, the keys are its alone.
            clicks = self.demo_heard("button: 272, state: released")
            # It spans x = 80 to 1200 wherever weston put it; the board lies to one side.
            session.click(1150 if self.origin[0] + BOARD_SIZE[0] < 1150 else 100, 400)
            wait_until(lambda: self.demo_heard("button: 272, state: released") > clicks,
                       timeout=30, what="weston's window to take the click")
            session.key("ctrl+shift+space")
            wait_until(lambda: self.demo_heard("key: 57, unicode: 32, state: released"),
                       timeout=30, what="the keys in weston's window")
            # Keys weston had handed to XWayland too would reach the program before its answer
            # to a ping sent now, and the hotkey shows the entry before the program reads on.
            session.round_trip(board)
            self.assertEqual(session.window_info(entry)["map_state"], "IsUnMapped")

            keep(session.screenshot(), "weston-seat-screen.png")
            self.assertIsNone(program.poll(), session.program_stderr())

    def demo_heard(self, event):
        """How many times weston's own window logged `event`."""
        return self.demo_log.read_text(errors="replace").count(event)

    def at(self, offset):
        return (self.origin[0] + offset[0], self.origin[1] + offset[1])

    def colours(self, rect, shot=None):
        x, y = self.at(rect[:2])
        return self.session.colours(x, y, rect[2], rect[3], shot)

    def list_drawn(self):
        # On the screen where XWayland says the board is: its panel, and the seeded task's row.
        shot = self.session.screenshot()
        panel = self.colours((0, 0, *BOARD_SIZE), shot).get(PANEL, 0)
        return panel > BOARD_SIZE[0] * BOARD_SIZE[1] // 2 and len(self.colours(FIRST_ROW_RECT,
                                                                              shot)) > 1

    def setting(self, key):
        return self.rows("SELECT value FROM settings WHERE key = ?", key)

    def rows(self, query, *values):
        return read_rows(self.db_file, query, *values)

    def assert_no_error_shown(self):
        self.assertLess(self.colours(OVERLAY_RECT).get(OVERLAY_RED, 0), 20,
                        "the page shows a failure")

    def check_pin_modes(self, board):
        session = self.session
        # weston 10's X window manager lists no _NET_WM_STATE_ABOVE: keep-above is asked for but
        # cannot show; nor does it restack on a lower request.
        shows_above = session.wm_supports("_NET_WM_STATE_ABOVE")
        for mode in ("top", "desktop", "none"):
            with self.subTest(pin_mode=mode):
                session.click(*self.at(PIN_BUTTON))
                wait_until(lambda: self.setting("pin_mode") == [(mode,)], timeout=30,
                           what=f"the pin mode {mode} stored")
                if shows_above:
                    wait_until(lambda: ("_NET_WM_STATE_ABOVE" in (session.xprop(
                        board, "_NET_WM_STATE") or "")) == (mode == "top"), timeout=30,
                        what=f"keep-above as {mode} has it")
                # The page stores the mode, then asks the host for it; a refusal would show at
                # once, while success leaves no mark on this window manager to wait for.
                time.sleep(0.3)
                self.assert_no_error_shown()
                self.assertEqual(session.window_info(board)["map_state"], "IsViewable")

    def check_click_through(self, board):
        session = self.session
        whole = [(0, 0, *BOARD_SIZE)]
        self.assertEqual(session.input_shape(board), whole)
        session.click(*self.at(GHOST_BUTTON))
        session.move_pointer(*self.at(FIRST_CHECKBOX))
        wait_until(lambda: session.input_shape(board) == [], timeout=30,
                   what="the board to stop taking the pointer")
        # The board takes no click; weston's X window manager keeps the input region of the
        # frame it puts around the board, so the click reaches no window beneath either.
        session.click(*self.at(FIRST_CHECKBOX))
        # Were the click taken, it reached the program before its answer to this ping; the
        # click taken below must then tick the task, not untick it.
        session.round_trip(board)
        self.assertEqual(self.rows("SELECT done FROM tasks"), [(0,)])
        session.move_pointer(*self.at(GHOST_BUTTON))
        wait_until(lambda: session.input_shape(board) == whole, timeout=30,
                   what="the title strip to take the pointer again")
        session.click(*self.at(GHOST_BUTTON))
        session.move_pointer(*self.at(FIRST_CHECKBOX))
        # Until the page has passed the click on, the watcher still empties the shape here; once
        # the host has ended it, nothing does. The task ticked below needs the pointer taken,
        # and the shape is looked at again after that.
        try:
            wait_until(lambda: session.input_shape(board) == whole, timeout=30,
                       what="click-through to end")
        except Exception:
            pass  # told by the assertion below
        self.assertEqual(session.input_shape(board), whole)
        session.click(*self.at(FIRST_CHECKBOX))
        wait_until(lambda: self.rows("SELECT done FROM tasks") == [(1,)], timeout=30,
                   what="the board to take the click again")
        self.assertEqual(session.input_shape(board), whole)
        self.assert_no_error_shown()


if __name__ == "__main__":
    unittest.main()
