"""The real program under Xvfb + openbox: its two windows and the page inside them."""

import os
import re
import subprocess
import unittest

from rig import BINARY, Desktop, wait_until

BOARD, ENTRY = "Quillet", "快速录入"
TRACE = {"QUILLET_STARTUP_TRACE": "1"}

# Painted by the page: the panel behind the board and the count badge's soft accent.
LIGHT = {"panel": "#ffffff", "accent_soft": "#eef1fe"}
DARK = {"panel": "#1f232b", "accent_soft": "#252c40"}


def start_and_wait_painted(desktop, colours):
    desktop.start_program(TRACE)
    board = desktop.wait_window(BOARD, only_visible=True)
    wait_until(lambda: desktop.window_colours(board).get(colours["accent_soft"], 0) > 100,
               interval=0.2, what="the board to paint")
    return board


class StartedProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(width=1280, height=800)
        try:
            cls.board = start_and_wait_painted(cls.desktop, LIGHT)
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def test_board_is_mapped_centred_at_its_size(self):
        info = self.desktop.window_info(self.board)
        self.assertEqual(info["map_state"], "IsViewable")
        self.assertEqual((info["width"], info["height"]), (340, 540))
        self.assertEqual((info["x"], info["y"]), ((1280 - 340) // 2, (800 - 540) // 2))

    def test_quick_entry_exists_hidden_and_centred_at_its_size(self):
        entries = self.desktop.find_windows(ENTRY)
        self.assertEqual(len(entries), 1)
        self.assertEqual(self.desktop.find_windows(ENTRY, only_visible=True), [])
        info = self.desktop.window_info(entries[0])
        self.assertEqual(info["map_state"], "IsUnMapped")
        self.assertEqual((info["width"], info["height"]), (340, 68))
        self.assertEqual((info["x"], info["y"]), ((1280 - 340) // 2, (800 - 68) // 2))

    def test_board_window_properties(self):
        d, w = self.desktop, self.board
        self.assertEqual(d.xprop(w, "WM_CLASS"), '"quillet", "Quillet"')
        motif = [int(v, 16) for v in d.xprop(w, "_MOTIF_WM_HINTS").split(", ")]
        self.assertEqual(motif[2], 0, "no window frame")
        self.assertIn("program specified minimum size: 300 by 380", d.run(
            ["xprop", "-id", str(w), "WM_NORMAL_HINTS"]))
        state = d.xprop(w, "_NET_WM_STATE") or ""
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertNotIn("_NET_WM_STATE_ABOVE", state)
        actions = d.xprop(w, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("MOVE", "RESIZE", "MINIMIZE", "MAXIMIZE_HORZ", "CLOSE"):
            self.assertIn("_NET_WM_ACTION_" + action, actions)
        icon = d.xprop(w, "_NET_WM_ICON")
        sizes = re.findall(r"Icon \((\d+) x \d+\)", icon)
        self.assertEqual(sorted(map(int, sizes)), [16, 24, 32, 48, 64, 256])

    def test_the_board_opens_its_database_in_the_data_folder(self):
        # The host itself creates nothing there: the file comes from the board's first reload.
        database = self.desktop.home / "data" / "com.quillhaus.app" / "todo.db"
        wait_until(database.exists, what="the board's database")
        self.assertEqual([p.name for p in (self.desktop.home / "data").iterdir()], ["com.quillhaus.app"])

    def test_the_page_ran_in_both_windows(self):
        # Script in both: each page reports its first script to the host by its label.
        wait_until(lambda: all(f"page-ready {label} " in self.desktop.program_stderr()
                               for label in ("main", "entry")), what="both pages")
        # Script and style sheet in the board: the badge is drawn by the script in the
        # style sheet's colours over the panel colour.
        colours = self.desktop.window_colours(self.board)
        self.assertGreater(colours.get(LIGHT["panel"], 0), 340 * 540 // 2)
        self.assertGreater(colours.get(LIGHT["accent_soft"], 0), 100)

    def test_minimum_size_holds_when_shrunk(self):
        self.desktop.run(["xdotool", "windowsize", "--sync", str(self.board), "100", "100"],
                         check=False)
        # The window manager carries out a size request before it answers one sent after it;
        # the program's answer to a ping comes only once it has been told of its new size.
        self.desktop.round_trip(self.board)
        info = self.desktop.window_info(self.board)
        self.assertGreaterEqual((info["width"], info["height"]), (300, 380))
        self.desktop.run(["xdotool", "windowsize", "--sync", str(self.board), "340", "540"])


class Dragging(unittest.TestCase):
    def test_a_drag_on_the_title_bar_moves_the_board(self):
        with Desktop() as desktop:
            board = start_and_wait_painted(desktop, LIGHT)
            before = desktop.window_info(board)
            # The spacer: between the badge and the title bar's buttons on the right.
            desktop.drag((before["x"] + 150, before["y"] + 15), (120, 80))
            # The board follows the pointer, at worst one step behind the start of the grab.
            ends = [(120, 80), (108, 72)]
            moved = lambda i: (i["x"] - before["x"], i["y"] - before["y"])
            try:
                wait_until(lambda: moved(desktop.window_info(board)) in ends,
                           what="the board to move")
            except Exception:
                pass  # told by the assertion below, with where the board went
            after = desktop.window_info(board)
            self.assertIn(moved(after), ends)
            self.assertEqual((after["width"], after["height"]), (340, 540))


class DarkScheme(unittest.TestCase):
    def test_board_follows_a_dark_system_theme(self):
        with Desktop(theme="Adwaita:dark") as desktop:
            board = start_and_wait_painted(desktop, DARK)
            colours = desktop.window_colours(board)
            self.assertGreater(colours.get(DARK["panel"], 0), 340 * 540 // 2)
            # Only the white inside the title bar's emoji glyphs, never a light surface.
            self.assertLess(colours.get(LIGHT["panel"], 0), 200)


class Closing(unittest.TestCase):
    def test_close_request_hides_the_board_and_the_program_goes_on(self):
        with Desktop() as desktop:
            board = start_and_wait_painted(desktop, LIGHT)
            desktop.run(["xdotool", "windowactivate", "--sync", str(board)])
            desktop.key("alt+F4")
            wait_until(lambda: desktop.window_info(board)["map_state"] == "IsUnMapped",
                       what="the board to hide")
            # Answering after the close request, the program has come through it.
            desktop.round_trip(board)
            self.assertIsNone(desktop.program.poll(), "the program must keep running")
            self.assertEqual(len(desktop.find_windows(BOARD)), 1)
            self.assertEqual(len(desktop.find_windows(ENTRY)), 1)


class NoDisplay(unittest.TestCase):
    def test_start_up_fails_with_a_diagnostic_and_a_non_zero_status(self):
        cases = [({}, "needs an X display"),
                 # A display named but not there: no server answers on it.
                 ({"DISPLAY": ":987"}, "cannot open the display")]
        for extra, diagnostic in cases:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(extra)
            result = subprocess.run([str(BINARY)], env=env, capture_output=True, text=True,
                                    timeout=30)
            self.assertNotEqual(result.returncode, 0, extra)
            self.assertIn(diagnostic, result.stderr, extra)


if __name__ == "__main__":
    unittest.main()
