"""The board as a user works it: clicks and typing on the real program, results read from the
database file and the window's state."""

import sqlite3
import time
import unittest

from rig import Desktop, wait_until

# Where things sit on a fresh board (no roll-over banner), from its top-left corner.
COMPOSER = (160, 513)
ALL_CHIP = (35, 58)
FIRST_CHIP_AFTER_ALL = (90, 58)
ADD_CHIP_ALONE = (79, 58)
FIRST_ROW_CHECKBOX = (22, 93)
SECOND_ROW_RECT = (0, 109, 340, 31)
PIN_BUTTON = (317, 23)
# Where the new-group input replaces the add chip; drawn with the accent colour's border.
NEW_GROUP_INPUT = (66, 48, 85, 22)
# The composer's top border, drawn in the accent colour while its input has the focus.
COMPOSER_BORDER = (100, 496, 100, 1)
ACCENT = "#4c6ef5"


class Board(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_program()
        self.board = self.desktop.wait_window("Quillet", only_visible=True, timeout=30)
        self.db_file = self.desktop.home / "data" / "com.quillhaus.app" / "todo.db"
        wait_until(lambda: self.rows("SELECT version FROM _schema_migrations"), timeout=30,
                   what="the board to open its database")
        info = self.desktop.window_info(self.board)
        self.origin = (info["x"], info["y"])
        # The database opens before the page has drawn: a click on a composer not yet there
        # would be lost, so wait for its placeholder's anti-aliased text.
        wait_until(lambda: len(self.desktop.colours(self.origin[0] + COMPOSER[0] - 100,
                                                    self.origin[1] + COMPOSER[1] - 8, 200, 16)) > 4,
                   timeout=30, what="the composer to be drawn")

    def rows(self, query, *values):
        if not self.db_file.exists():
            return []
        db = sqlite3.connect(f"file:{self.db_file}?mode=ro", uri=True)
        try:
            return db.execute(query, values).fetchall()
        except sqlite3.OperationalError:
            return []
        finally:
            db.close()

    def click(self, at, button=1):
        self.desktop.click(self.origin[0] + at[0], self.origin[1] + at[1], button)

    def colours(self, rect):
        x, y, width, height = rect
        return self.desktop.colours(self.origin[0] + x, self.origin[1] + y, width, height)

    def click_composer(self):
        """Clicks into the composer and waits for it to show the focus: keys typed before would
        go to no input."""
        self.click(COMPOSER)
        wait_until(lambda: self.colours(COMPOSER_BORDER).get(ACCENT, 0) > 80,
                   what="the composer to take the focus")

    def type_line(self, text):
        if text.strip():
            self.desktop.type_text(text)
        else:
            self.desktop.key(*["space"] * len(text))
        self.desktop.key("Return")

    def wait_rows(self, query, expected, what):
        try:
            wait_until(lambda: self.rows(query) == expected, what=what)
        except Exception as error:
            raise AssertionError(f"{error}; the database holds {self.rows(query)!r}") from error

    def test_a_working_session(self):
        tasks = "SELECT content, group_id, done FROM tasks ORDER BY id"
        today = time.strftime("%Y-%m-%d")

        self.click_composer()
        self.type_line("   ")
        self.type_line("写周报")
        self.wait_rows(tasks, [("写周报", None, 0)], "the typed task")
        self.assertEqual(self.rows("SELECT due_date FROM tasks"), [(today,)])

        self.click(ADD_CHIP_ALONE)
        wait_until(lambda: self.colours(NEW_GROUP_INPUT).get(ACCENT, 0) > 40,
                   what="the new-group input")
        self.type_line("工作")

        self.wait_rows("SELECT id, name FROM task_groups", [(1, "工作")], "the new group")

        self.click(FIRST_CHIP_AFTER_ALL)
        wait_until(lambda: self.rows("SELECT value FROM settings WHERE key = 'last_group_id'")
                   == [("1",)], what="the selected group to be remembered")
        self.click_composer()
        self.type_line("开会")
        self.wait_rows(tasks, [("写周报", None, 0), ("开会", 1, 0)], "a task in the group")

        # With every group shown again, the newest task leads the list.
        self.click(ALL_CHIP)
        wait_until(lambda: self.rows("SELECT value FROM settings WHERE key = 'last_group_id'")
                   == [("",)], what="the selection back to all")
        # The list of every group shows both tasks: a second row drawn.
        wait_until(lambda: len(self.colours(SECOND_ROW_RECT)) > 4, what="the whole list drawn")
        self.click(FIRST_ROW_CHECKBOX)
        self.wait_rows(tasks, [("写周报", None, 0), ("开会", 1, 1)], "the task completed")
        self.assertTrue(self.rows("SELECT completed_at FROM tasks WHERE content = '开会'")[0][0]
                        .endswith("Z"))

        self.click(PIN_BUTTON)
        self.wait_rows("SELECT value FROM settings WHERE key = 'pin_mode'", [("top",)],
                       "the pin mode stored")
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in (self.desktop.xprop(self.board, "_NET_WM_STATE")
                                                     or ""),
                   what="the board kept above")
        self.click(PIN_BUTTON)
        self.wait_rows("SELECT value FROM settings WHERE key = 'pin_mode'", [("desktop",)],
                       "the next pin mode stored")
        wait_until(lambda: "_NET_WM_STATE_ABOVE" not in (self.desktop.xprop(
            self.board, "_NET_WM_STATE") or ""), what="keep-above off again")
        self.assertEqual(self.desktop.program.poll(), None, self.desktop.program_stderr())


if __name__ == "__main__":
    unittest.main()
