"""Today's rows worked on in place on the real program: the text edited by double click and from
the keyboard, the recurrence chosen in the row's menu, and a deleted row brought back by the undo
bar and by Ctrl+Z. Results are read from the database file and the screen.

Set QUILLET_E2E_SHOTS to a folder to keep a picture of the board at each step, in both schemes.
"""

import time
import unittest

from rig import wait_until
from test_board_gestures import BOARD_SIZE, FIRST_ROW_RECT, BoardSession, row_button, row_text

TODAY = time.strftime("%Y-%m-%d")

# From the board's top-left corner. The undo bar sits between the list and the composer.
UNDO_BAR_RECT = (10, 452, 320, 32)
UNDO_BUTTON = (303, 468)
UNDO_BUTTON_RECT = (284, 458, 40, 20)

LIGHT = {"panel": "#ffffff", "accent": "#4c6ef5", "accent_soft": "#eef1fe"}
DARK = {"panel": "#1f232b", "accent": "#7b95ff", "accent_soft": "#252c40"}


def recur_mark_rect(n):
    """Where the n-th row's 🔁 shows while the row has the focus: left of its buttons."""
    return (246, 78 + 31 * (n - 1) + 7, 22, 17)


def menu_rect(at):
    """Where a row's menu opens: right of and below the point it was asked at."""
    return (at[0] + 2, at[1] + 2, 120, 150)


class Session(BoardSession):
    # Listed newest first: 跑步 (row 1), 买菜 (row 2), 写周报 (row 3).
    seed = """
        INSERT INTO task_groups (id, name, color, sort) VALUES (1, '工作', '#e8590c', 0);
        INSERT INTO tasks (id, content, group_id, due_date) VALUES
            (1, '写周报', 1, '{today}'), (2, '买菜', NULL, '{today}'), (3, '跑步', NULL, '{today}');
    """

    def content(self, task_id):
        return self.rows("SELECT content FROM tasks WHERE id = ?", task_id)[0][0]

    def wait_content(self, task_id, text, what):
        self.wait_rows(f"SELECT content FROM tasks WHERE id = {task_id}", [(text,)], what)

    def editor_on(self, row):
        """Whether the n-th row shows the editor, by its accent border."""
        return self.colours((0, 78 + 31 * (row - 1), 340, 31)).get(LIGHT["accent"], 0) > 100

    def double_click(self, offset):
        self.desktop.move_pointer(*self.at(offset))
        self.desktop.run(["xdotool", "click", "--repeat", "2", "--delay", "60", "1"], seat=True)

    def rest_pointer(self):
        """Moves the pointer off the rows, onto the title, until the board is drawn at rest."""
        self.hover((25, 23))

    def changed(self, rect, before):
        """Whether the rectangle now shows something else than `before`, and has come to rest."""
        x, y = self.at(rect[:2])
        now = self.desktop.pixels(x, y, *rect[2:])
        return now != before and self.desktop.stable(x, y, *rect[2:])

    def open_menu(self, row, how):
        """Opens the n-th row's menu by right click, or by a key on the focused row; returns the
        rectangle it opens in."""
        at = row_text(row) if how == "click" else (30, 78 + 31 * row)
        rect = menu_rect(at)
        if how == "click":
            self.hover(at)
        x, y = self.at(rect[:2])
        before = self.desktop.pixels(x, y, *rect[2:])
        if how == "click":
            self.click(at, button=3)
        else:
            self.desktop.key(how)
        wait_until(lambda: self.changed(rect, before), what=f"the menu of row {row} ({how})")
        return rect

    def bar_shown(self, tokens):
        return self.colours(UNDO_BAR_RECT).get(tokens["accent_soft"], 0) > 2000


class EditingAndRecurrence(Session):
    def test_edit_by_double_click_and_by_keyboard(self):
        self.double_click(row_text(1))
        wait_until(lambda: self.editor_on(1), what="the editor's accent border on the first row")
        self.snap("edit-01-editing")
        self.desktop.type_text("跑步30分钟")
        self.desktop.key("Return")
        self.wait_content(3, "跑步30分钟", "the text saved by Enter")
        wait_until(lambda: not self.editor_on(1), what="the editor closed by Enter")

        # The focus is back on the row: Down to the next one, F2 edits it, Escape keeps it.
        self.desktop.key("Down", "F2")
        wait_until(lambda: self.editor_on(2), what="the editor on the second row")
        self.desktop.type_text("不要了")
        self.desktop.key("Escape")
        wait_until(lambda: not self.editor_on(2), what="the editor closed by Escape")
        self.assertEqual(self.content(2), "买菜")

        self.desktop.key("F2")
        wait_until(lambda: self.editor_on(2), what="the editor on the second row again")
        self.desktop.key("End")
        self.desktop.type_text("和牛奶")
        self.desktop.key("Return")
        self.wait_content(2, "买菜和牛奶", "the text saved from the keyboard")
        wait_until(lambda: not self.editor_on(2), what="the editor closed by Enter")

        # Emptied, the text is refused and the old one kept; the editor closes all the same.
        self.desktop.key("F2")
        wait_until(lambda: self.editor_on(2), what="the editor on the second row once more")
        self.desktop.key("ctrl+a", "BackSpace", "Return")
        wait_until(lambda: not self.editor_on(2), what="the editor closed by Enter on an empty text")
        self.assertEqual(self.content(2), "买菜和牛奶")
        self.assert_still_running()

    def test_each_recurrence_through_the_menu_and_its_mark(self):
        recur = "SELECT recur FROM tasks WHERE id = 3"
        for how, down, stored in (("click", 1, "daily"), ("Menu", 2, "weekday"),
                                  ("shift+F10", 3, None)):
            with self.subTest(how=how, stored=stored):
                # A choice gives the focus back to the row, where the keys find it next time.
                self.open_menu(1, how)
                self.snap(f"menu-{stored}")
                self.desktop.key(*["Down"] * down, "Return")
                self.wait_rows(recur, [(stored,)], f"{stored} stored from the menu")
                self.rest_pointer()
                marked = lambda: len(self.colours(recur_mark_rect(1))) > 3  # noqa: E731
                wait_until(marked if stored else lambda: not marked(),
                           what=f"the mark drawn for {stored}")
                self.snap(f"mark-{stored}")

        # Escape closes the menu with nothing changed; "删除" from it deletes.
        self.open_menu(1, "Menu")
        self.desktop.key("Escape")
        self.desktop.key("Menu", "End", "Return")
        self.wait_rows("SELECT id FROM tasks ORDER BY id", [(1,), (2,)], "the row deleted from the menu")


class UndoingADelete(Session):
    seed = Session.seed + """
        UPDATE tasks SET urgent = 1, progress = 40, recur = 'weekday',
            created_at = '2026-01-02 03:04:05', updated_at = '2026-01-03 04:05:06' WHERE id = 1;
    """

    def test_undo_by_the_bar_and_by_ctrl_z(self):
        whole = "SELECT * FROM tasks WHERE id = 1"
        before = self.rows(whole)
        # The urgent task is listed first.
        for how in ("bar", "ctrl+z"):
            with self.subTest(how=how):
                self.hover_row(1)
                self.click(row_button(1, "delete"))
                self.wait_rows(whole, [], "the task deleted at once")
                wait_until(lambda: self.bar_shown(LIGHT), what="the undo bar")
                self.snap(f"undo-{how}")
                if how == "bar":
                    self.click(UNDO_BUTTON)
                else:
                    self.desktop.key("ctrl+z")
                self.wait_rows(whole, before, f"the task back with every column ({how})")
                wait_until(lambda: not self.bar_shown(LIGHT), what="the bar gone")


class DarkLooks(Session):
    theme = "Adwaita:dark"

    def test_menu_editor_and_undo_bar_in_the_dark(self):
        rect = self.open_menu(1, "click")
        self.assertGreater(self.colours(rect).get(DARK["panel"], 0), 1500, "the menu's dark panel")
        self.snap("dark-menu")
        self.desktop.key("Return")  # "编辑"
        wait_until(lambda: self.colours(FIRST_ROW_RECT).get(DARK["accent"], 0) > 100,
                   what="the editor's dark accent border")
        self.snap("dark-editing")
        # The focus is back on the first row: Down and Delete take the second.
        self.desktop.key("Escape", "Down", "Delete")
        wait_until(lambda: self.bar_shown(DARK), what="the undo bar on the dark board")
        self.snap("dark-undo")
        self.desktop.key("ctrl+z")
        self.wait_rows("SELECT id FROM tasks ORDER BY id", [(1,), (2,), (3,)], "the task back")


class LightLooks(Session):
    def test_menu_and_undo_bar_in_the_light(self):
        rect = self.open_menu(2, "click")
        self.assertGreater(self.colours(rect).get(LIGHT["panel"], 0), 1500, "the menu's panel")
        self.snap("light-menu")
        self.desktop.key("Escape")
        self.hover_row(2)
        self.click(row_button(2, "delete"))
        wait_until(lambda: self.bar_shown(LIGHT), what="the undo bar")
        self.snap("light-undo")


if __name__ == "__main__":
    unittest.main()
