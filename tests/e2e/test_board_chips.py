"""The group chips at their edges on the real program: more groups than fit, a name already in
use, the keyboard's context-menu keys; and the quick entry's error band on its one-line window.
Results are read from the database file and the screen.

Set QUILLET_E2E_SHOTS to a folder to keep a picture of each state looked at.
"""

import os
import subprocess
import time
import unittest
from pathlib import Path

from rig import wait_until
from test_board_gestures import DIALOG_CANCEL, DIALOG_CONFIRM, TITLE_BAR_RECT, BoardSession

SHOTS = os.environ.get("QUILLET_E2E_SHOTS")
TODAY = time.strftime("%Y-%m-%d")
ENTRY_SIZE = (340, 68)

# From the board's top-left corner. The add chip ends the bar, right of the chips that scroll.
ADD_CHIP = (313, 58)
CHIP_Y = 58
CHIPS_RECT = (12, 46, 280, 24)
LAST_CHIP_END_RECT = (282, 55, 8, 6)  # inside the last chip's face, right of its name
UNDER_INPUT_RECT = (150, 72, 190, 30)  # where the input's message shows, over the first row

ERROR_RED = "#e03131"
CHIP_BG = "#f5f6f8"

# Six groups, the second with a name far longer than a chip: together far wider than the bar.
GROUPS = [(1, "工作"), (2, "一个非常非常长的分组名称用来看看会不会被截断"), (3, "学习"), (4, "运动"),
          (5, "家务"), (6, "读书")]


class Session(BoardSession):
    def snap_rect(self, name, rect):
        if SHOTS:
            Path(SHOTS).mkdir(parents=True, exist_ok=True)
            self.desktop.crop(self.desktop.screenshot(), *rect, Path(SHOTS) / f"{name}.png")

    def group_names(self):
        return [name for (name,) in self.rows("SELECT name FROM task_groups ORDER BY id")]


class OverflowingChips(Session):
    seed = ("INSERT INTO task_groups (id, name, color, sort) VALUES "
            + ", ".join(f"({i}, '{name}', '#e8590c', {i})" for i, name in GROUPS) + ";"
            + "INSERT INTO tasks (content, due_date) VALUES ('买菜', '{today}');")

    def test_the_plain_wheel_scrolls_to_the_last_chip(self):
        self.snap("chips-start")
        self.desktop.move_pointer(*self.at((150, CHIP_Y)))

        def turned_to_the_end():
            self.desktop.run(["xdotool", "click", "5"], seat=True)  # the wheel, one notch down
            # The last chip's face shows whole at the end of the bar, where it fades while more
            # chips lie beyond.
            return self.colours(LAST_CHIP_END_RECT).get(CHIP_BG, 0) >= 40

        wait_until(turned_to_the_end, what="the wheel to bring the last chip whole into sight")
        self.snap("chips-scrolled")
        # The last chip now ends the part that scrolls: a click at its end selects it.
        self.click((CHIPS_RECT[0] + CHIPS_RECT[2] - 20, CHIP_Y))
        self.wait_rows("SELECT value FROM settings WHERE key = 'last_group_id'", [("6",)],
                       "the last group selected")

    def test_a_name_in_use_is_told_at_the_input_and_nothing_is_lost(self):
        self.click(ADD_CHIP)
        self.desktop.type_text("工作")
        self.desktop.key("Return")
        wait_until(lambda: self.colours(UNDER_INPUT_RECT).get(ERROR_RED, 0) > 40,
                   what="the message under the input")
        self.snap("duplicate-name")
        self.assertEqual(self.colours(TITLE_BAR_RECT).get(ERROR_RED, 0), 0, "no error band")
        self.assertEqual(len(self.group_names()), len(GROUPS))
        # The input kept the name: what is typed next adds to it.
        self.desktop.type_text("2")
        self.desktop.key("Return")
        self.wait_rows("SELECT name FROM task_groups WHERE id > 6", [("工作2",)],
                       "the mended name saved")
        wait_until(lambda: self.colours(UNDER_INPUT_RECT).get(ERROR_RED, 0) == 0,
                   what="the message gone with the input")

    def test_the_menu_key_and_shift_f10_on_a_chip_open_the_delete_dialog(self):
        first_chip = (70, CHIP_Y)
        for keys in (["Menu"], ["shift+F10"]):
            with self.subTest(keys=keys):
                self.click(first_chip)  # selects it, and gives it the focus
                self.wait_rows("SELECT value FROM settings WHERE key = 'last_group_id'", [("1",)],
                               "the first group selected")
                self.desktop.key(*keys)
                wait_until(self.dialog_shown, what="the group's dialog")
                self.snap("menu-key-dialog")
                self.click(DIALOG_CANCEL)
                wait_until(lambda: not self.dialog_shown(), what="the dialog to close")
        self.assertEqual(len(self.group_names()), len(GROUPS))
        self.click(first_chip)
        self.desktop.key("Menu")
        wait_until(self.dialog_shown, what="the group's dialog")
        self.click(DIALOG_CONFIRM)
        self.wait_rows("SELECT id FROM task_groups WHERE id = 1", [], "the group deleted")


class QuickEntryBand(Session):
    seed = "INSERT INTO tasks (content, due_date) VALUES ('买菜', '{today}');"

    def show_entry(self):
        """Summons the quick entry and waits for it to take the keys; returns its rectangle."""
        self.desktop.key("ctrl+shift+space")
        wid = wait_until(lambda: (self.desktop.find_windows("快速录入", only_visible=True) or [None])[0],
                         what="the quick entry shown")
        wait_until(lambda: int(self.desktop.run(["xdotool", "getwindowfocus"]).strip()) == wid,
                   what="the quick entry with the focus")
        info = self.desktop.window_info(wid)
        return (info["x"], info["y"], *ENTRY_SIZE)

    def window_rows(self, rect):
        """The window's pixels as rows of (r, g, b)."""
        x, y, width, height = rect
        raw = self.desktop.pixels(x, y, width, height)
        pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        return [pixels[row * width:(row + 1) * width] for row in range(height)]

    @staticmethod
    def band_height(rows):
        """How many rows from the top are the band's: red at least under a quarter of the row
        (its text and the text's anti-aliased edges take the rest)."""
        red = tuple(int(ERROR_RED[i:i + 2], 16) for i in (1, 3, 5))
        count = 0
        for row in rows:
            if sum(1 for p in row if p == red) < len(row) // 4:
                break
            count += 1
        return count

    def test_a_failure_shows_whole_above_the_typed_text(self):
        rect = self.show_entry()
        self.desktop.type_text("keep me")
        subprocess.run(["sqlite3", str(self.db_file), "ALTER TABLE tasks RENAME TO tasks_away"],
                       check=True, timeout=10)
        self.desktop.key("Return")
        wait_until(lambda: self.band_height(self.window_rows(rect)) > 10, what="the error band")
        wait_until(lambda: self.desktop.stable(*rect), what="the band to come to rest")
        self.snap_rect("entry-error", rect)
        rows = self.window_rows(rect)
        band = self.band_height(rows)
        # "error returned from database: (code: 1) no such table: tasks" takes two lines here.
        self.assertGreaterEqual(band, 2 * 18, "the whole message, not one clipped line")
        # Below the band: the bar, with the typed text's dark strokes and nothing of the band.
        below = [p for row in rows[band:] for p in row[10:150]]
        self.assertEqual(sum(1 for p in below if p[0] > 0xc0 and p[1] < 0x60), 0,
                         "nothing of the band over the bar")
        self.assertGreater(sum(1 for p in below if max(p) < 0x80), 20,
                           "the typed text shows under the band")


if __name__ == "__main__":
    unittest.main()
