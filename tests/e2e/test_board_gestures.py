"""The board's row buttons, its two confirmation dialogs, click-through and the title bar's drag,
worked with the mouse on the real program; results read from the database file and the screen.

Set QUILLET_E2E_SHOTS to a folder to keep a picture of the board at each step.
"""

import os
import time
import unittest
from pathlib import Path

from rig import Desktop, read_rows, wait_until

HERE = Path(__file__).resolve().parent
CATCHER = HERE / "click_catcher.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with GTK's introspection bindings
SHOTS = os.environ.get("QUILLET_E2E_SHOTS")

BOARD_SIZE = (340, 540)
TODAY = time.strftime("%Y-%m-%d")

# Where things sit on the board, from its top-left corner. Rows are 31 pixels apart; the row
# under the pointer grows to show its buttons, its own top staying where it was.
TITLE = (25, 23)
COUNT_BADGE = (58, 23)
SPACER = (150, 23)
HISTORY_BUTTON = (253, 23)
HISTORY_BUTTON_RECT = (241, 11, 24, 24)
GHOST_BUTTON = (285, 23)
GHOST_BUTTON_RECT = (273, 11, 24, 24)
SECOND_CHIP = (157, 58)  # after "全部" and a two-character first group
BESIDE_SECOND_CHIP = (160, 62, 120, 100)  # where a menu opened at the chip would lie
FIRST_CHECKBOX = (22, 93)
SECTION_HEAD = (150, 94)  # the first history section's head
SECTION_CLEAR = (307, 94)
SECTION_CLEAR_RECT = (290, 86, 34, 16)
DIALOG_CANCEL = (200, 295)
DIALOG_CONFIRM = (260, 295)
DIALOG_MASK = (20, 500)  # beside the dialog, on the mask
TITLE_BAR_RECT = (0, 0, 340, 40)
BANNER_RECT = (10, 42, 320, 28)  # what follows moves down by its height while it shows
BANNER_CLOSE = (311, 56)
FIRST_ROW_RECT = (0, 78, 340, 31)
LIST_RECT = (0, 78, 340, 300)


def row_text(n):
    """Over the text of the n-th row (from 1) of today's list."""
    return (150, 93 + 31 * (n - 1))


def row_button(n, which):
    """A row's urgent or delete button, once the pointer rests on that row."""
    return ({"urgent": 285, "delete": 313}[which], 78 + 31 * (n - 1) + 20)


def row_buttons_rect(n):
    """Where the n-th row's buttons show, over the row's hover background."""
    return (272, 78 + 31 * (n - 1) + 8, 52, 24)


# On the screen: the board starts centred at (470, 130) and the drags keep it inside this.
CATCHER_RECT = (100, 50, 1080, 720)

WHITE = "#ffffff"
HOVER_BG = "#f5f6f8"
ACCENT_SOFT = "#eef1fe"
URGENT_RED = "#e03131"


class BoardSession(unittest.TestCase):
    """One program run on a fresh desktop, its database filled by `seed` before it starts."""

    seed = ""
    theme = None  # GTK_THEME for the run; "Adwaita:dark" asks the page for its dark scheme

    def setUp(self):
        self.desktop = Desktop(theme=self.theme)
        self.addCleanup(self.desktop.close)
        self.db_file = self.desktop.create_database(self.seed.replace("{today}", TODAY))
        self.before_program()
        self.desktop.start_program()
        self.board = self.desktop.wait_window("Quillet", only_visible=True, timeout=30)
        self.read_origin()
        wait_until(self.first_reload_drawn, timeout=30, what="the board to draw its first reload")
        wait_until(lambda: self.desktop.stable(*self.origin, *BOARD_SIZE),
                   what="the board's first drawing to come to rest")

    def before_program(self):
        pass

    def first_reload_drawn(self):
        # Every session seeds an open task for today: drawn once its row shows.
        return len(self.colours(FIRST_ROW_RECT)) > 1

    def read_origin(self):
        info = self.desktop.window_info(self.board)
        self.origin = (info["x"], info["y"])
        return self.origin

    def at(self, offset):
        return (self.origin[0] + offset[0], self.origin[1] + offset[1])

    def rows(self, query, *values):
        return read_rows(self.db_file, query, *values)

    def wait_rows(self, query, expected, what):
        try:
            wait_until(lambda: self.rows(query) == expected, what=what)
        except Exception:
            self.assertEqual(self.rows(query), expected, what)

    def click(self, offset, button=1):
        self.desktop.click(*self.at(offset), button)

    def hover(self, offset, shown=None, what="what shows on hover"):
        """Rests the pointer there until `shown` holds, or else until the board's drawing has
        come to rest."""
        self.desktop.move_pointer(*self.at(offset))
        wait_until(shown or (lambda: self.desktop.stable(*self.origin, *BOARD_SIZE)), what=what)

    def hover_row(self, n):
        """Rests the pointer on the n-th row until its buttons are drawn."""
        def buttons_drawn():
            colours = self.colours(row_buttons_rect(n))
            return colours.get(HOVER_BG, 0) > 300 and len(colours) > 4

        self.hover(row_text(n), buttons_drawn, f"the buttons of row {n}")

    def colours(self, rect, shot=None):
        x, y = self.at(rect[:2])
        return self.desktop.colours(x, y, rect[2], rect[3], shot)

    def dialog_shown(self):
        # The dialog's mask dims the whole window, the white title bar included.
        return self.colours(TITLE_BAR_RECT).get(WHITE, 0) < 500

    def snap(self, name):
        if SHOTS:
            Path(SHOTS).mkdir(parents=True, exist_ok=True)
            x, y = self.origin
            self.desktop.crop(self.desktop.screenshot(), x, y, *BOARD_SIZE,
                              Path(SHOTS) / f"{name}.png")

    def assert_still_running(self):
        self.assertIsNone(self.desktop.program.poll(), self.desktop.program_stderr())


class RowsAndDialogs(BoardSession):
    # Listed newest first: 跑步, 买菜, 写周报. History sections: 工作, 生活, 未分组.
    seed = """
        INSERT INTO task_groups (id, name, color, sort) VALUES
            (1, '工作', '#e8590c', 0), (2, '生活', '#2f9e44', 1);
        INSERT INTO tasks (id, content, group_id, due_date) VALUES
            (1, '写周报', 1, '{today}'), (2, '买菜', NULL, '{today}'), (3, '跑步', 2, '{today}');
        INSERT INTO tasks (id, content, group_id, due_date, done, completed_at) VALUES
            (4, '交报表', 1, '{today}', 1, '2026-01-05T01:00:00.000Z'),
            (5, '洗衣服', 2, '{today}', 1, '2026-01-05T02:00:00.000Z'),
            (6, '读书', NULL, '{today}', 1, '2026-01-05T03:00:00.000Z');
    """

    def test_row_buttons_group_dialog_and_clearing_history(self):
        open_tasks = "SELECT content, urgent, group_id FROM tasks WHERE done = 0 ORDER BY id"
        self.snap("01-todo")

        # Urgent on the last row lifts it to the top of the list, with the red mark.
        self.hover_row(3)
        self.snap("02-row-hovered")
        self.click(row_button(3, "urgent"))
        self.wait_rows(open_tasks, [("写周报", 1, 1), ("买菜", 0, None), ("跑步", 0, 2)],
                       "the task marked urgent")
        self.hover_row(3)  # off the first row, whose buttons would cover its colours
        wait_until(lambda: self.colours(FIRST_ROW_RECT).get(URGENT_RED, 0) > 10,
                   what="the urgent mark on the first row")
        self.snap("03-urgent")
        self.hover_row(1)
        self.click(row_button(1, "urgent"))
        self.wait_rows(open_tasks, [("写周报", 0, 1), ("买菜", 0, None), ("跑步", 0, 2)],
                       "the urgent mark taken off")
        self.hover_row(3)
        wait_until(lambda: self.colours(FIRST_ROW_RECT).get(URGENT_RED, 0) == 0,
                   what="the urgent mark gone from the first row")

        # Deleting from today's list asks nothing.
        self.hover_row(2)
        self.click(row_button(2, "delete"))
        self.wait_rows(open_tasks, [("写周报", 0, 1), ("跑步", 0, 2)], "the task deleted")
        self.assertFalse(self.dialog_shown())

        # The group about to go is the selected one.
        self.click(SECOND_CHIP)
        self.wait_rows("SELECT value FROM settings WHERE key = 'last_group_id'", [("2",)],
                       "the group selected")
        everything = ("SELECT t.id, t.group_id, t.done, g.id FROM tasks t "
                      "LEFT JOIN task_groups g ON g.id = t.group_id ORDER BY t.id")
        before = self.rows(everything) + self.rows("SELECT * FROM task_groups ORDER BY id")
        for way_out in (DIALOG_CANCEL, DIALOG_MASK):
            with self.subTest(closing_at=way_out):
                self.click(SECOND_CHIP, button=3)
                wait_until(self.dialog_shown, what="the group's dialog")
                self.snap("04-group-dialog")
                # Only dimmed board beside the chip: the web view's own menu stayed shut.
                self.assertLess(self.colours(BESIDE_SECOND_CHIP).get(WHITE, 0), 1000)
                self.click(way_out)
                wait_until(lambda: not self.dialog_shown(),
                           what="the dialog to close without deleting")
                self.assertEqual(self.rows(everything) +
                                 self.rows("SELECT * FROM task_groups ORDER BY id"), before)

        self.click(SECOND_CHIP, button=3)
        wait_until(self.dialog_shown, what="the group's dialog again")
        self.click(DIALOG_CONFIRM)
        self.wait_rows("SELECT id, name FROM task_groups", [(1, "工作")], "the group deleted")
        # Its tasks stay, open and done alike, without a group; the selection falls back to all.
        self.assertEqual(self.rows("SELECT id, content, group_id, done FROM tasks ORDER BY id"),
                         [(1, "写周报", 1, 0), (3, "跑步", None, 0), (4, "交报表", 1, 1),
                          (5, "洗衣服", None, 1), (6, "读书", None, 1)])
        self.wait_rows("SELECT value FROM settings WHERE key = 'last_group_id'", [("",)],
                       "the selection back to all")
        wait_until(lambda: not self.dialog_shown(), what="the dialog to close")
        self.snap("05-group-deleted")

        # History: 工作 first, then 未分组 holding the deleted group's task too. Each clear takes
        # the section on top, so the next one moves up into its place.
        today = self.desktop.pixels(*self.at(LIST_RECT[:2]), *LIST_RECT[2:])
        self.click(HISTORY_BUTTON)
        self.hover(TITLE, lambda: self.colours(HISTORY_BUTTON_RECT).get(ACCENT_SOFT, 0) > 200,
                   "the history button shown on")
        wait_until(lambda: self.desktop.pixels(*self.at(LIST_RECT[:2]), *LIST_RECT[2:]) != today
                   and self.desktop.stable(*self.at(LIST_RECT[:2]), *LIST_RECT[2:]),
                   what="the history drawn in place of today's list")
        self.snap("06-history")
        self.assertEqual(self.colours(SECTION_CLEAR_RECT), {WHITE: 34 * 16},
                         "the clear button shows only while the section is under the pointer")
        all_tasks = "SELECT id, done FROM tasks ORDER BY id"
        for section, left in (("工作", [(1, 0), (3, 0), (5, 1), (6, 1)]),
                              ("未分组", [(1, 0), (3, 0)])):
            with self.subTest(section=section):
                self.hover(SECTION_HEAD, lambda: len(self.colours(SECTION_CLEAR_RECT)) > 1,
                           "the clear button drawn under the pointer")
                self.assertGreater(len(self.colours(SECTION_CLEAR_RECT)), 1,
                                   "the clear button drawn under the pointer")
                self.snap(f"07-history-hover-{section}")
                self.click(SECTION_CLEAR)
                wait_until(self.dialog_shown, what="the clear dialog")
                self.snap(f"08-clear-dialog-{section}")
                self.click(DIALOG_CONFIRM)
                self.wait_rows(all_tasks, left, f"the section {section} cleared")
                wait_until(lambda: not self.dialog_shown(),
                           what="the clear dialog to close")
        self.snap("09-history-empty")
        self.assert_still_running()


class BannerDraggingAndClickThrough(BoardSession):
    # Left open yesterday: the board opens with it carried over to today and says so.
    seed = "INSERT INTO tasks (content, due_date) VALUES ('浇花', date('now', 'localtime', '-1 day'));"

    def before_program(self):
        # Beneath the board wherever the drags take it: where a click that passes through lands.
        # Short of the whole screen, which the window manager would take for a fullscreen window
        # once focused, and raise above the board.
        self.catcher_log = self.desktop.home / "catcher.log"
        self.catcher_log.touch()
        catcher = self.desktop.spawn([SYSTEM_PYTHON, str(CATCHER), str(self.catcher_log),
                                      *map(str, CATCHER_RECT)])
        wait_until(lambda: "ready" in self.catcher_log.read_text() or catcher.poll() is not None,
                   what="the window beneath the board")
        self.assertIsNone(catcher.poll(), "the window beneath the board could not start")

    def caught(self):
        return [tuple(map(int, line.split()[1:3]))
                for line in self.catcher_log.read_text().splitlines() if line.startswith("press")]

    def first_reload_drawn(self):
        return self.banner_shown()

    def banner_shown(self):
        return self.colours(BANNER_RECT).get(ACCENT_SOFT, 0) > 3000

    def ghost_on(self):
        return self.colours(GHOST_BUTTON_RECT).get(ACCENT_SOFT, 0) > 200

    def takes_pointer(self):
        return self.desktop.input_shape(self.board) != []

    def click_beside_the_board(self):
        """Clicks the window beneath where the board is not and waits for that press to arrive:
        a press let through the board before it would have arrived first."""
        x, y, width, height = CATCHER_RECT
        board_x, board_y = self.origin

        def on_board(point):
            return (board_x <= point[0] < board_x + BOARD_SIZE[0]
                    and board_y <= point[1] < board_y + BOARD_SIZE[1])

        point = next(p for p in ((x + 10, y + 10), (x + width - 10, y + height - 10),
                                 (x + 10, y + height - 10), (x + width - 10, y + 10))
                     if not on_board(p))
        count = len(self.caught())
        self.desktop.click(*point)
        wait_until(lambda: len(self.caught()) > count and self.caught()[-1] == point,
                   what="the press beside the board")
        return point

    def test_banner_drag_and_click_through(self):
        self.assertEqual(self.rows("SELECT due_date FROM tasks"), [(TODAY,)])
        self.snap("10-banner")
        self.click(BANNER_CLOSE)
        wait_until(lambda: not self.banner_shown(), what="the banner to close")
        wait_until(lambda: len(self.colours(FIRST_ROW_RECT)) > 1,
                   what="the list to move up in its place")

        done = "SELECT done FROM tasks"
        for handle, offset, by, moves in (("title", TITLE, (120, 80), True),
                                          ("spacer", SPACER, (-200, -60), True),
                                          ("count badge", COUNT_BADGE, (90, 90), False)):
            with self.subTest(drag_on=handle):
                before = self.origin
                self.desktop.drag(self.at(offset), by, moves=moves)
                # The window follows the pointer, at worst one step behind the grab's start.
                ends = [by, (by[0] * 9 // 10, by[1] * 9 // 10)]
                moved = lambda: tuple(a - b for a, b in zip(self.read_origin(), before))
                if moves:
                    try:
                        wait_until(lambda: moved() in ends,
                                   what=f"the board to follow the drag on its {handle}")
                    except Exception:
                        pass  # told by the assertion below, with where the board went
                    self.assertIn(moved(), ends)
                else:
                    # The page has handled the press and the release once it draws the hover
                    # of a row moved to after them; a move it asked for would have begun then.
                    self.hover(row_text(1), lambda: self.colours(FIRST_ROW_RECT).get(HOVER_BG, 0)
                               > 2000, "the hover of the row after the drag")
                    self.desktop.round_trip(self.board)
                    self.assertEqual(self.read_origin(), before)
                info = self.desktop.window_info(self.board)
                self.assertEqual((info["width"], info["height"]), BOARD_SIZE)
        self.assertEqual(self.caught(), [], "the board took every press of the drags")
        self.snap("11-dragged")

        # On: the pointer leaves the title strip and clicks pass through the board.
        self.click(GHOST_BUTTON)
        self.hover(FIRST_CHECKBOX)
        wait_until(self.ghost_on, what="the click-through button shown on")
        self.snap("12-click-through-on")
        # The strip is the top 45 rows of pixels, as the host measures the board on the screen.
        presses = []
        for offset, passes in ((FIRST_CHECKBOX, True), ((5, 45), True), ((5, 44), False)):
            with self.subTest(click_at=offset):
                expected = presses + [self.at(offset)] if passes else presses
                # Where the pointer rests decides whether the board takes it: wait for that.
                self.hover(offset, lambda: self.takes_pointer() != passes,
                           "the board to take the pointer" if not passes else
                           "the board to let the pointer through")
                self.click(offset)
                if not passes:
                    expected = expected + [self.click_beside_the_board()]
                wait_until(lambda: self.caught() == expected,
                           what=f"the clicks beneath the board to be {expected}")
            presses = self.caught()
        self.assertEqual(self.rows(done), [(0,)], "a click through the board ticks nothing")

        # The strip takes the mouse again, so the same button turns it off.
        self.hover(GHOST_BUTTON, self.takes_pointer, "the title strip to take the pointer")
        self.click(GHOST_BUTTON)
        self.hover(FIRST_CHECKBOX)
        wait_until(lambda: not self.ghost_on(), what="the button shown off")
        self.snap("13-click-through-off")
        self.click(FIRST_CHECKBOX)
        self.wait_rows(done, [(1,)], "the board taking the click again")
        beside = self.click_beside_the_board()
        self.assertEqual(self.caught(), presses + [beside], "nothing more passed through")
        self.assert_still_running()


if __name__ == "__main__":
    unittest.main()
