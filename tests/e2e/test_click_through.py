"""Click-through on the real program under Xvfb + openbox: it lasts through the refreshes of a
pinned board, and the title strip that keeps taking the mouse covers the 👻 button at any scale.
Whether the board takes the pointer is read from its X input shape; where a click lands, from a
window lying beneath the board that writes down every press it gets."""

import time
import unittest
from pathlib import Path

from rig import Desktop, read_rows, wait_until

HERE = Path(__file__).resolve().parent
CATCHER = HERE / "click_catcher.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with GTK's introspection bindings
TODAY = time.strftime("%Y-%m-%d")

# In the page's own (logical) pixels from the board's top-left corner; times the scale on screen.
BOARD_SIZE = (340, 540)
GHOST_BUTTON = (285, 23)
GHOST_BUTTON_RECT = (273, 11, 24, 24)
FIRST_ROW_RECT = (0, 78, 340, 31)
SECOND_ROW_RECT = (0, 109, 340, 31)
BODY = (170, 440)  # bare list below the rows, clear of the quick entry's place
ACCENT_SOFT = "#eef1fe"
QUICK_ENTRY_KEYS = "ctrl+shift+space"


class ClickThroughSession(unittest.TestCase):
    """A board at `scale` over a window that catches what passes through it."""

    scale = 1
    seed = "INSERT INTO tasks (content, due_date) VALUES ('写周报', '{today}');"

    def setUp(self):
        s = self.scale
        self.desktop = Desktop(width=1280 * s, height=800 * s)
        self.addCleanup(self.desktop.close)
        self.db_file = self.desktop.create_database(self.seed.replace("{today}", TODAY))
        self.catcher_log = self.desktop.home / "catcher.log"
        self.catcher_log.touch()
        # Short of the whole screen, which the window manager would take for a fullscreen window.
        self.catcher_rect = (50 * s, 50 * s, 1180 * s, 700 * s)
        catcher = self.desktop.spawn([SYSTEM_PYTHON, str(CATCHER), str(self.catcher_log),
                                      *map(str, self.catcher_rect)])
        wait_until(lambda: "ready" in self.catcher_log.read_text() or catcher.poll() is not None,
                   what="the window beneath the board")
        self.assertIsNone(catcher.poll(), "the window beneath the board could not start")
        self.desktop.start_program({"GDK_SCALE": str(s), "QUILLET_STARTUP_TRACE": "1"})
        self.board = self.desktop.wait_window("Quillet", only_visible=True, timeout=30)
        info = self.desktop.window_info(self.board)
        self.origin = (info["x"], info["y"])
        self.assertEqual((info["width"], info["height"]), (BOARD_SIZE[0] * s, BOARD_SIZE[1] * s))
        wait_until(lambda: len(self.colours(FIRST_ROW_RECT)) > 1, timeout=30,
                   what="the board to draw its first reload")

    def at(self, offset):
        """On the screen: a logical offset on the board, in physical pixels."""
        return (self.origin[0] + offset[0] * self.scale, self.origin[1] + offset[1] * self.scale)

    def at_physical(self, offset):
        return (self.origin[0] + offset[0], self.origin[1] + offset[1])

    def colours(self, rect):
        x, y = self.at(rect[:2])
        return self.desktop.colours(x, y, rect[2] * self.scale, rect[3] * self.scale)

    def ghost_on(self):
        return self.colours(GHOST_BUTTON_RECT).get(ACCENT_SOFT, 0) > 200 * self.scale ** 2

    def takes_pointer(self):
        return self.desktop.input_shape(self.board) != []

    def caught(self):
        return [tuple(map(int, line.split()[1:3]))
                for line in self.catcher_log.read_text().splitlines() if line.startswith("press")]

    def rest_pointer(self, point, taken, what):
        """Rests the pointer there until the board takes it (`taken`) or lets it through."""
        self.desktop.move_pointer(*point)
        wait_until(lambda: self.takes_pointer() == taken, what=what)

    def click_through_board(self, point):
        """Clicks where the board lets the pointer through; the window beneath gets the press."""
        count = len(self.caught())
        self.rest_pointer(point, False, f"the board to let the pointer through at {point}")
        self.desktop.click(*point)
        wait_until(lambda: self.caught()[count:] == [point],
                   what=f"the press at {point} to reach the window beneath")

    def click_beside_the_board(self):
        """A press where the board is not, waited for: one let through before it came first."""
        x, y = self.catcher_rect[0] + 10, self.catcher_rect[1] + 10
        count = len(self.caught())
        self.desktop.click(x, y)
        wait_until(lambda: len(self.caught()) > count and self.caught()[-1] == (x, y),
                   what="the press beside the board")

    def turn_click_through_on(self):
        self.desktop.click(*self.at(GHOST_BUTTON))
        self.rest_pointer(self.at(BODY), False, "the board to let the pointer through")
        wait_until(self.ghost_on, what="the click-through button shown on")


class PinnedBoard(ClickThroughSession):
    # Pinned on top by an earlier session: the board's first reload sends the mode.
    seed = ClickThroughSession.seed + "INSERT INTO settings VALUES ('pin_mode', 'top');"

    def test_click_through_lasts_through_a_refresh_of_the_pinned_board(self):
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in (self.desktop.xprop(
            self.board, "_NET_WM_STATE") or ""), what="the board kept above")
        self.turn_click_through_on()
        self.click_through_board(self.at(BODY))

        # A task from the quick entry makes the board refresh, which sends its pin mode again.
        self.desktop.key(QUICK_ENTRY_KEYS)
        entry = self.desktop.wait_window("快速录入", only_visible=True)
        wait_until(lambda: int(self.desktop.run(["xdotool", "getwindowfocus"]).strip()) == entry,
                   what="the quick entry to take the focus")
        self.desktop.type_text("milk")
        self.desktop.key("Return")
        wait_until(lambda: read_rows(self.db_file, "SELECT content FROM tasks ORDER BY id")
                   == [("写周报",), ("milk",)], what="the task from the quick entry")
        wait_until(lambda: len(self.colours(SECOND_ROW_RECT)) > 4,
                   what="the board's refresh to draw the new task")

        # Still on: clicks pass through, the strip takes the pointer back and lets it go again.
        self.click_through_board(self.at(BODY))
        self.assertTrue(self.ghost_on(), "the click-through button shows on")
        self.rest_pointer(self.at(GHOST_BUTTON), True, "the title strip to take the pointer")
        self.click_through_board(self.at((BODY[0], BODY[1] + 20)))
        self.assertTrue("_NET_WM_STATE_ABOVE" in (self.desktop.xprop(
            self.board, "_NET_WM_STATE") or ""), "the board is still kept above")
        self.assertIsNone(self.desktop.program.poll(), self.desktop.program_stderr())


class DoubledScale(ClickThroughSession):
    scale = 2

    def test_the_strip_covers_the_whole_button_at_scale_2(self):
        self.turn_click_through_on()
        # Physical rows below the board's top: the strip ends 44 logical pixels down, at 88.
        button_lower_half = (GHOST_BUTTON[0] * 2, 31 * 2)
        for offset, taken in (((10, 88), True), ((10, 89), False), (button_lower_half, True)):
            with self.subTest(at=offset):
                point = self.at_physical(offset)
                if taken:
                    self.rest_pointer(point, True, f"the board to take the pointer at {offset}")
                else:
                    self.click_through_board(point)
        presses = self.caught()

        # A click on the button's lower half reaches the board, which turns click-through off.
        self.desktop.click(*self.at_physical(button_lower_half))
        self.desktop.move_pointer(*self.at(BODY))
        wait_until(lambda: not self.ghost_on(), what="the button shown off")
        self.rest_pointer(self.at(BODY), True, "the whole board to take the pointer again")
        self.click_beside_the_board()
        self.assertEqual(self.caught()[:-1], presses, "no press went through the button")
        self.assertIsNone(self.desktop.program.poll(), self.desktop.program_stderr())


if __name__ == "__main__":
    unittest.main()
