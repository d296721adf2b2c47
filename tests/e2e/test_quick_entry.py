"""The quick entry on the real program under Xvfb + openbox: shown with its hotkey, typed into as a
person does, results read from the database file and the screen. The style's colours are read
back from the screen in both colour schemes, and a scheme change made while the program runs.
"""

import subprocess
import time
import unittest

from rig import Desktop, read_rows, wait_until

BOARD, ENTRY = "Quillet", "快速录入"
QUICK_ENTRY_KEYS = "ctrl+shift+space"
TODAY = time.strftime("%Y-%m-%d")

# Where things sit, from each window's top-left corner (a board with one group, no banner).
ALL_CHIP = (35, 58)
FIRST_GROUP_CHIP = (90, 58)
# Each chip's face, the soft accent colour's while it is the selected one.
CHIP_FACES = {ALL_CHIP: (14, 50, 40, 16), FIRST_GROUP_CHIP: (70, 50, 40, 16)}
FIRST_ROW_RECT = (0, 78, 340, 31)
BOARD_FREE_RECT = (100, 440, 100, 30)  # bare board surface below the quick entry's place
ENTRY_TOP_BAND = (0, 0, 340, 20)  # where the error overlay's band lies
ENTRY_BAR_RECT = (200, 20, 50, 30)  # the bar's own colour, right of any text

ERROR_RED = "#e03131"
ACCENT_SOFT = "#eef1fe"

LIGHT = {"--bg": "#f5f6f8", "--panel": "#ffffff", "--line": "#e8ebf0", "--accent": "#4c6ef5",
         "--accent-soft": "#eef1fe", "--danger": "#e03131"}
DARK = {"--bg": "#16181d", "--panel": "#1f232b", "--line": "#2a2f3a", "--accent": "#7b95ff",
        "--accent-soft": "#252c40", "--danger": "#ff6b6b"}


def dominant(colours):
    return max(colours.items(), key=lambda kv: kv[1])[0] if colours else None


class ProgramSession(unittest.TestCase):
    """One program run on a fresh desktop whose database holds `seed` before it starts."""

    seed = "INSERT INTO task_groups (id, name, color, sort) VALUES (1, '工作', '#e8590c', 0);"
    theme = None
    xsettings_theme = None

    def setUp(self):
        self.desktop = Desktop(theme=self.theme, xsettings_theme=self.xsettings_theme)
        self.addCleanup(self.desktop.close)
        self.db_file = self.desktop.create_database(self.seed.replace("{today}", TODAY))
        self.start_program()
        self.addCleanup(self.assert_still_running)
        self.board = self.desktop.wait_window(BOARD, only_visible=True, timeout=30)
        wait_until(lambda: all(f"page-ready {label} " in self.desktop.program_stderr()
                               for label in ("main", "entry")), timeout=30, what="both pages")
        self.entry = wait_until(self.the_entry_window, what="the quick entry's one window")
        info = self.desktop.window_info(self.board)
        self.origin = (info["x"], info["y"])
        # The group's chip carries its colour's dot once the board has drawn its first reload.
        wait_until(lambda: self.board_colours((60, 48, 60, 20)).get("#e8590c", 0) > 10,
                   timeout=30, what="the board's first reload drawn")
        wait_until(lambda: self.active() == self.board, what="the board to have the focus")

    def start_program(self):
        self.desktop.start_program({"QUILLET_STARTUP_TRACE": "1"})

    # --- what the database and the X server hold ---------------------------------------------

    def assert_still_running(self):
        # Given a moment: a program that has just lost its windows may still be on its way out.
        try:
            self.desktop.program.wait(timeout=1)
        except subprocess.TimeoutExpired:
            return
        self.fail(f"the program ended ({self.desktop.program.returncode}): "
                  f"{self.desktop.program_stderr()[-3000:]}")

    def the_entry_window(self):
        # Only a window that lives on counts: a search may also meet one already being destroyed.
        found = [w for w in self.desktop.find_windows(ENTRY)
                 if self.desktop.run(["xwininfo", "-id", str(w)], check=False)]
        return found[0] if len(found) == 1 else None

    def rows(self, query, *values):
        return read_rows(self.db_file, query, *values)

    def tasks(self):
        return self.rows("SELECT content, group_id, due_date FROM tasks ORDER BY id")

    def wait_tasks(self, expected, what):
        try:
            wait_until(lambda: self.tasks() == expected, what=what)
        except Exception:
            self.assertEqual(self.tasks(), expected, what)

    def active(self):
        return int(self.desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).split()[-1], 16)

    def mapped(self, wid):
        return self.desktop.window_info(wid)["map_state"] == "IsViewable"

    def follow_entry(self):
        # Once in a few loaded runs the quick entry's X window id found at start was gone after a
        # save while the program ran on with the entry under a new id (cause not found yet): what
        # these tests check is the entry's behaviour, so they follow it by its title.
        if not self.desktop.run(["xwininfo", "-id", str(self.entry)], check=False):
            self.entry = wait_until(self.the_entry_window, what="the quick entry's one window")
        return self.entry

    def entry_focused(self):
        entry = self.follow_entry()
        focus = int(self.desktop.run(["xdotool", "getwindowfocus"]).strip())
        return self.mapped(entry) and self.active() == entry and focus == entry

    def board_colours(self, rect, shot=None):
        x, y, width, height = rect
        return self.desktop.colours(self.origin[0] + x, self.origin[1] + y, width, height, shot)

    def board_pixels(self, rect, shot=None):
        x, y, width, height = rect
        return self.desktop.pixels(self.origin[0] + x, self.origin[1] + y, width, height, shot)

    def entry_colours(self, rect, shot=None):
        info = self.desktop.window_info(self.entry)
        x, y, width, height = rect
        return self.desktop.colours(info["x"] + x, info["y"] + y, width, height, shot)

    # --- what a person does -----------------------------------------------------------------------

    def click_board(self, at):
        self.desktop.click(self.origin[0] + at[0], self.origin[1] + at[1])

    def show_entry(self):
        self.desktop.key(QUICK_ENTRY_KEYS)
        wait_until(self.entry_focused, what="the quick entry with the focus")

    def wait_entry_hidden(self):
        wait_until(lambda: not self.mapped(self.follow_entry()), what="the quick entry to hide")

    def select_chip(self, at, setting):
        self.click_board(at)
        wait_until(lambda: self.rows("SELECT value FROM settings WHERE key = 'last_group_id'")
                   == [(setting,)], what=f"the board's selection {setting!r}")


class QuickEntry(ProgramSession):
    def test_a_line_is_filed_into_the_selected_group_and_listed_at_once(self):
        expected = []
        # Latin text: xdotool types a character outside the key map by remapping a spare key for
        # a moment, which a busy program may read after the map is back (the last one lost).
        for chip, setting, group, text in ((FIRST_GROUP_CHIP, "1", 1, "weekly report"),
                                           (ALL_CHIP, "", None, "buy milk")):
            with self.subTest(group=group):
                self.select_chip(chip, setting)
                wait_until(lambda: dominant(self.board_colours(CHIP_FACES[chip])) == ACCENT_SOFT,
                           what="the chip drawn selected")
                x, y, width, height = FIRST_ROW_RECT
                wait_until(lambda: self.desktop.stable(self.origin[0] + x, self.origin[1] + y,
                                                       width, height),
                           what="the list redrawn for the selection")
                before = self.board_pixels(FIRST_ROW_RECT)
                self.show_entry()
                self.desktop.type_text(text)
                self.desktop.key("Return")
                expected.append((text, group, TODAY))
                self.wait_tasks(expected, "the task saved")
                saved = time.monotonic()
                drawn = wait_until(lambda: self.row_drawn_at(before),
                                   what="the new row on the board")
                # The board's own refresh comes once a minute: a row drawn within two seconds
                # came from the quick entry's word to it. Timed by the screenshot that shows it,
                # not by the reading of that picture.
                self.assertLess(drawn - saved, 2)
                self.wait_entry_hidden()

    def row_drawn_at(self, before):
        """When a screenshot first showed the board's first row changed from `before`, or None."""
        shot = self.desktop.screenshot()
        taken = time.monotonic()
        return taken if self.board_pixels(FIRST_ROW_RECT, shot) != before else None

    def test_escape_keeps_the_text_and_a_blank_enter_saves_nothing(self):
        self.show_entry()
        self.desktop.type_text("abc")
        self.desktop.key("Escape")
        self.wait_entry_hidden()
        self.assertEqual(self.tasks(), [])
        self.show_entry()
        self.desktop.type_text("def")  # goes on after what was kept
        self.desktop.key("Return")
        self.wait_tasks([("abcdef", None, TODAY)], "the kept text, continued")
        self.wait_entry_hidden()

        self.show_entry()
        self.desktop.key("space", "space", "Return")
        # A line is hidden only once its save has ended: a blank one saved would be there now.
        self.wait_entry_hidden()
        self.assertEqual(self.tasks(), [("abcdef", None, TODAY)])

    def test_keys_typed_right_after_the_hotkey_all_arrive(self):
        expected = []
        # One stream of keys, as a fast typist's: no pause after the hotkey; then as fast as the
        # server takes them, which sends many keys while the keyboard is being let go.
        for line, delay in (("ZYXWVUTSRQponmlkji01", "12"), ("abcdefghij0123456789", "12"),
                            ("quick20charsNoPause9", "0"), ("nopause0123456789xyz", "0"),
                            ("ABCDEFGHIJklmnopqrst", "0")):
            with self.subTest(line=line, delay=delay):
                self.desktop.run(["xdotool", "key", QUICK_ENTRY_KEYS, "type", "--delay", delay,
                                  line])
                self.desktop.run(["xdotool", "key", "Return"])
                expected.append((line, None, TODAY))
                self.wait_tasks(expected, "every key of the line")
                self.wait_entry_hidden()
                wait_until(lambda: self.active() != self.entry, what="the focus to move on")

    def test_a_failing_save_shows_the_overlay_and_keeps_window_and_text(self):
        self.show_entry()
        self.assertEqual(self.entry_colours(ENTRY_TOP_BAND).get(ERROR_RED, 0), 0)
        self.desktop.type_text("keep me")
        # The database changed behind the program's back: its tasks table is gone.
        subprocess.run(["sqlite3", str(self.db_file), "ALTER TABLE tasks RENAME TO tasks_away"],
                       check=True, timeout=10)
        self.desktop.key("Return")
        wait_until(lambda: self.entry_colours(ENTRY_TOP_BAND).get(ERROR_RED, 0) > 2000,
                   what="the error overlay")
        # The overlay ends the failed save's path; the Return below reaching the same input
        # shows that nothing hid the window later either.
        self.assertTrue(self.entry_focused(), "the quick entry stays up")

        subprocess.run(["sqlite3", str(self.db_file), "ALTER TABLE tasks_away RENAME TO tasks"],
                       check=True, timeout=10)
        self.desktop.key("Return")  # the same text, still in the input
        self.wait_tasks([("keep me", None, TODAY)], "the kept text saved once the table is back")
        self.wait_entry_hidden()


class SchemeChangeWhileRunning(ProgramSession):
    xsettings_theme = "Adwaita"

    def test_both_windows_recolour(self):
        self.show_entry()
        for theme, tokens in (("Adwaita", LIGHT), ("Adwaita-dark", DARK), ("Adwaita", LIGHT)):
            with self.subTest(theme=theme):
                self.desktop.set_xsettings_theme(theme)

                def recoloured():
                    shot = self.desktop.screenshot()
                    return (dominant(self.board_colours(BOARD_FREE_RECT, shot)) == tokens["--panel"]
                            and dominant(self.entry_colours(ENTRY_BAR_RECT, shot))
                            == tokens["--panel"])

                wait_until(recoloured, what=f"both windows in {theme}")
                self.assertTrue(self.entry_focused(), "a scheme change leaves the quick entry up")


class Tokens:
    """The style's colours on the screen match their tokens: one exact colour leading each area."""

    seed = """
        INSERT INTO task_groups (id, name, color, sort) VALUES (1, '工作', '#e8590c', 0);
        INSERT INTO tasks (id, content, group_id, due_date, urgent) VALUES
            (1, '写周报', 1, '{today}', 1), (2, '买菜', NULL, '{today}', 0);
    """
    tokens = LIGHT

    # (what, rect on the board, token leading that rect)
    BOARD_AREAS = (
        ("board surface", (100, 300, 100, 50), "--panel"),
        ("count badge", (50, 16, 16, 14), "--accent-soft"),
        ("selected chip", (14, 50, 40, 16), "--accent-soft"),
        ("idle chip", (70, 50, 40, 16), "--bg"),
        ("composer input", (250, 505, 60, 16), "--bg"),
        ("composer border", (100, 496, 100, 1), "--line"),
        ("urgent mark", (40, 91, 5, 5), "--danger"),
    )

    def test_colours_match_the_tokens(self):
        shot = self.desktop.screenshot()
        for what, rect, token in self.BOARD_AREAS:
            with self.subTest(what=what):
                colours = self.board_colours(rect, shot)
                self.assertEqual(dominant(colours), self.tokens[token], colours)
        with self.subTest(what="count badge text"):
            self.assertGreater(self.board_colours((50, 16, 16, 14), shot)
                               .get(self.tokens["--accent"], 0), 5)

        beneath = dominant(self.entry_colours((0, 0, 2, 2), shot))
        self.show_entry()
        wait_until(lambda: dominant(self.entry_colours(ENTRY_BAR_RECT)) == self.tokens["--panel"],
                   what="the quick-entry bar drawn")
        shot = self.desktop.screenshot()
        with self.subTest(what="quick-entry bar"):
            colours = self.entry_colours(ENTRY_BAR_RECT, shot)
            self.assertEqual(dominant(colours), self.tokens["--panel"], colours)
        with self.subTest(what="quick-entry corner"):
            # Nothing composites this display: the corner is cut away and shows what lies
            # beneath, not the page's background.
            corner = dominant(self.entry_colours((0, 0, 2, 2), shot))
            self.assertEqual(corner, beneath)
            self.assertNotEqual(corner, self.tokens["--bg"])


class LightTokens(Tokens, ProgramSession):
    pass


class DarkTokens(Tokens, ProgramSession):
    theme = "Adwaita:dark"
    tokens = DARK


if __name__ == "__main__":
    unittest.main()
