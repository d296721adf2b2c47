"""The real program under Xvfb + openbox: the board comes back where the user left it, and the
quick entry's rounded corners with no compositor on the display."""

import json
import unittest

from rig import Desktop, read_rows, wait_until
from test_quick_entry import ProgramSession
from test_tray import LABELS, MENU_PATH, Watcher, bus

BOARD = "Quillet"
SCREEN = (1280, 800)
CENTRED = ((SCREEN[0] - 340) // 2, (SCREEN[1] - 540) // 2, 340, 540)


def place(info):
    return (info["x"], info["y"], info["width"], info["height"])


class BoardPlace(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(width=SCREEN[0], height=SCREEN[1])
        self.addCleanup(self.desktop.close)
        self.watcher = Watcher(self.desktop)
        self.addCleanup(lambda: self.watcher.stop())

    def start(self, seed=None):
        self.db_file = self.desktop.create_database(seed)
        return self.run_program()

    def run_program(self):
        self.program = self.desktop.start_program()
        self.tray_name = self.watcher.wait("registered")["service"]
        return self.desktop.wait_window(BOARD, only_visible=True)

    def quit(self):
        root = bus(self.desktop, "layout", self.tray_name, MENU_PATH)
        quit_id = next(c[0] for c in root[2] if c[1].get("label") == LABELS["quit"])
        bus(self.desktop, "clicked", self.tray_name, MENU_PATH, quit_id)
        self.assertEqual(self.program.wait(timeout=60), 0, self.desktop.program_stderr())

    def stored(self):
        rows = read_rows(self.db_file, "SELECT value FROM settings WHERE key = 'board_place'")
        return json.loads(rows[0][0]) if rows else None

    def test_a_moved_and_resized_board_starts_where_it_was_left(self):
        board = self.start()
        self.assertEqual(place(self.desktop.window_info(board)), CENTRED)
        self.desktop.run(["xdotool", "windowsize", str(board), "360", "500"])
        self.desktop.run(["xdotool", "windowmove", str(board), "100", "60"])
        wait_until(lambda: place(self.desktop.window_info(board)) == (100, 60, 360, 500),
                   what="the board moved")
        # Saved once the board stands still, without waiting for the quit.
        wait_until(lambda: self.stored() == {"x": 100, "y": 60, "width": 360, "height": 500},
                   what="the place saved")
        # A move just before quitting is saved by the quit.
        self.desktop.run(["xdotool", "windowmove", str(board), "700", "200"])
        wait_until(lambda: self.desktop.window_info(board)["x"] == 700, what="the second move")
        self.quit()
        self.assertEqual(self.stored(), {"x": 700, "y": 200, "width": 360, "height": 500})

        board = self.run_program()
        wait_until(lambda: place(self.desktop.window_info(board)) == (700, 200, 360, 500),
                   what="the board back at its place")

    def test_a_place_that_cannot_be_kept_starts_centred(self):
        cases = {
            "on a monitor that is gone": '{"x":3000,"y":100,"width":340,"height":540}',
            "not a place": "here",
            "an absurd size": '{"x":10,"y":10,"width":5,"height":99999999}',
        }
        for what, text in cases.items():
            with self.subTest(what):
                seed = f"INSERT OR REPLACE INTO settings (key, value) VALUES ('board_place', '{text}');"
                board = self.start(seed)
                self.assertEqual(place(self.desktop.window_info(board)), CENTRED)
                self.quit()


class QuickEntryCorners(ProgramSession):
    """Nothing composites this display: the corners are cut out of the window itself."""

    def corner_wedges(self, info, shot):
        x, y, w, h = info["x"], info["y"], info["width"], info["height"]
        corners = [(x, y), (x + w - 3, y), (x, y + h - 3), (x + w - 3, y + h - 3)]
        return [self.desktop.pixels(cx, cy, 3, 3, shot) for cx, cy in corners]

    def test_the_corners_show_what_lies_beneath(self):
        info = self.desktop.window_info(self.entry)
        beneath = self.corner_wedges(info, self.desktop.screenshot())
        self.show_entry()
        wait_until(lambda: self.desktop.stable(info["x"], info["y"], info["width"],
                                               info["height"]), what="the entry drawn")
        shot = self.desktop.screenshot()
        self.assertEqual(self.corner_wedges(info, shot), beneath)
        # The bar itself is drawn: its middle is not what lay beneath.
        self.assertNotEqual(self.desktop.pixels(info["x"] + 20, info["y"] + 30, 3, 3, shot),
                            self.desktop.pixels(info["x"] + 20, info["y"] + 30, 3, 3,
                                                self.shot_before))

    def setUp(self):
        super().setUp()
        self.shot_before = self.desktop.screenshot()

    def test_the_window_outline_is_cut_round(self):
        self.show_entry()
        shape = self.desktop.bounding_shape(self.entry)
        rows = {}
        for x, y, width, height in shape:
            for row in range(y, y + height):
                rows.setdefault(row, []).append((x, x + width))
        self.assertEqual(rows[34], [(0, 340)])
        self.assertEqual(min(rows), 0)
        self.assertEqual(max(rows), 67)
        top, bottom = rows[0][0], rows[67][0]
        self.assertGreaterEqual(top[0], 3)
        self.assertEqual(top, (top[0], 340 - top[0]))
        self.assertEqual(bottom, top)


if __name__ == "__main__":
    unittest.main()
