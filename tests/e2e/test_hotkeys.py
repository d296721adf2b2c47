"""The two system-wide hotkeys on the real program under Xvfb + openbox, and one copy at a time.

Keys are pressed as a person does: a tap, or held down while the window manager moves the focus.
"""

import ctypes
import sqlite3
import subprocess
import sys
import unittest

from key_presses import KeyPresses
from rig import DEADLINE, Desktop, wait_until
from xlib import libx11

BOARD, ENTRY = "Quillet", "快速录入"
QUICK_ENTRY_KEYS, BOARD_KEYS = "ctrl+shift+space", "ctrl+shift+b"
TRACE = {"QUILLET_STARTUP_TRACE": "1"}
DIAGNOSTIC = "Failed to setup app: error encountered during setup hook: HotKey already registered: "
# Held this many repeats of the server's autorepeat, a press acted on again would show.
REPEATS = 10

# Another program holding Ctrl+Shift+<key> on the same display until its standard input closes.
GRABBER = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(display, x.XStringToKeysym(sys.argv[1].encode()))
CONTROL_SHIFT, ASYNC = 4 | 1, 1
x.XGrabKey(display, code, CONTROL_SHIFT, x.XDefaultRootWindow(display), 0, ASYNC, ASYNC)
x.XSync(display, 0)
print("held", flush=True)
sys.stdin.read()
"""


class XkbState(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte),
                ("base_group", ctypes.c_ushort), ("latched_group", ctypes.c_ushort),
                ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte),
                ("compat_state", ctypes.c_ubyte), ("grab_mods", ctypes.c_ubyte),
                ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
                ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort)]


def lock_on(desktop, keysym_name):
    """Whether the lock key `keysym_name` is on in the server, read through XKB."""
    x = libx11()
    x.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(XkbState)]
    state = XkbState()
    display = x.XOpenDisplay(desktop.display.encode())
    try:
        mask = x.XkbKeysymToModifiers(display, x.XStringToKeysym(keysym_name.encode()))
        x.XkbGetState(display, 0x100, ctypes.byref(state))  # XkbUseCoreKbd
        return mask != 0 and (state.locked_mods & mask) == mask
    finally:
        x.XCloseDisplay(display)


class RunningProgram(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_program(TRACE)
        self.board = self.desktop.wait_window(BOARD, only_visible=True, timeout=30)
        wait_until(lambda: all(f"page-ready {label} " in self.desktop.program_stderr()
                               for label in ("main", "entry")), timeout=30, what="both pages")
        self.entry = self.desktop.find_windows(ENTRY)[0]
        wait_until(lambda: self.active() == self.board, what="the board to have the focus")

    # --- what the X server shows -----------------------------------------------------------

    def active(self):
        value = self.desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
        return int(value.split()[-1], 16)

    def focused(self):
        return int(self.desktop.run(["xdotool", "getwindowfocus"]).strip())

    def mapped(self, wid):
        return self.desktop.window_info(wid)["map_state"] == "IsViewable"

    def has_focus(self, wid):
        return self.mapped(wid) and self.active() == wid and self.focused() == wid

    def stacking(self):
        text = self.desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w.strip(), 16) for w in text.split("#", 1)[1].split(",")]

    # --- the keyboard ----------------------------------------------------------------------

    def tap(self, keys):
        self.desktop.key(keys)

    def hold(self, keys, until=None):
        """Holds `keys` down until `until` holds and the program has handled the press, then lets
        go; returns once it has handled the release as well."""
        self.desktop.run(["xdotool", "keydown", keys])
        try:
            if until:
                wait_until(until, what="the hotkey's effect while held")
            self.desktop.round_trip(self.board)
        finally:
            self.desktop.run(["xdotool", "keyup", keys])
        self.desktop.round_trip(self.board)

    # --- the tests -------------------------------------------------------------------------

    def test_quick_entry_keys_show_and_focus_the_quick_entry(self):
        self.assertFalse(self.mapped(self.entry))
        self.tap(QUICK_ENTRY_KEYS)
        wait_until(lambda: self.has_focus(self.entry), what="the quick entry with the focus")
        # Again while it has the focus, held down: no toggle, and its own grab hides nothing.
        self.hold(QUICK_ENTRY_KEYS)
        self.assertTrue(self.has_focus(self.entry))
        # Closed, it comes back the same way.
        self.desktop.key("alt+F4")
        wait_until(lambda: not self.mapped(self.entry), what="the quick entry to hide")
        self.hold(QUICK_ENTRY_KEYS, until=lambda: self.has_focus(self.entry))
        self.assertTrue(self.has_focus(self.entry), "letting go does not hide it")
        self.assertTrue(self.mapped(self.board), "the board stays where it was")

    def test_a_line_typed_into_the_quick_entry_is_saved(self):
        db_file = self.desktop.home / "data" / "com.quillhaus.app" / "todo.db"

        def contents():
            if not db_file.exists():
                return []
            db = sqlite3.connect(f"file:{db_file}?mode=ro", uri=True)
            try:
                return [row[0] for row in db.execute("SELECT content FROM tasks ORDER BY id")]
            except sqlite3.OperationalError:
                return []
            finally:
                db.close()

        self.hold(QUICK_ENTRY_KEYS, until=lambda: self.has_focus(self.entry))
        self.desktop.type_text("买牛奶")
        self.desktop.key("Return")
        wait_until(lambda: contents() == ["买牛奶"], what="the saved task")

    def test_board_keys_hide_the_focused_board_and_bring_it_back(self):
        for way in ("tap", "hold"):
            with self.subTest(way=way):
                self.press(BOARD_KEYS, way, until=lambda: not self.mapped(self.board))
                wait_until(lambda: not self.mapped(self.board), what="the board to hide")
                self.press(BOARD_KEYS, way, until=lambda: self.has_focus(self.board))
                wait_until(lambda: self.has_focus(self.board), what="the board back with focus")

    def press(self, keys, way, until):
        if way == "tap":
            self.tap(keys)
        else:
            self.hold(keys, until=until)

    def test_board_keys_raise_a_board_behind_another_window(self):
        other = subprocess.Popen(["xmessage", "-geometry", "700x700+200+20", "in front"],
                                 env=self.desktop.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.terminate(), other.wait(timeout=5)))
        front = int(self.desktop.run(["xdotool", "search", "--sync", "--onlyvisible", "--class",
                                      "Xmessage"]).split()[0])
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(front)])
        wait_until(lambda: self.active() == front, what="the other window's focus")
        stack = self.stacking()
        self.assertLess(stack.index(self.board), stack.index(front))

        self.tap(BOARD_KEYS)
        wait_until(lambda: self.has_focus(self.board), what="the board brought forward")
        stack = self.stacking()
        self.assertGreater(stack.index(self.board), stack.index(front))

    def test_board_keys_while_the_quick_entry_has_the_focus(self):
        for way in ("tap", "hold"):
            with self.subTest(way=way):
                self.tap(QUICK_ENTRY_KEYS)
                wait_until(lambda: self.has_focus(self.entry), what="the quick entry")
                self.press(BOARD_KEYS, way, until=lambda: self.active() == self.board)
                wait_until(lambda: not self.mapped(self.entry),
                           what="the quick entry to hide itself")
                wait_until(lambda: self.has_focus(self.board), what="the board with the focus")

    def test_both_keys_work_with_numlock_and_capslock_on(self):
        for lock in ("Num_Lock", "Caps_Lock"):
            with self.subTest(lock=lock):
                self.tap(lock)
                wait_until(lambda: lock_on(self.desktop, lock), what=lock + " on")
                try:
                    self.tap(QUICK_ENTRY_KEYS)
                    wait_until(lambda: self.has_focus(self.entry), what="the quick entry")
                    self.tap(BOARD_KEYS)
                    wait_until(lambda: not self.mapped(self.entry) and self.has_focus(self.board),
                               what="the board with the focus")
                    self.tap(BOARD_KEYS)
                    wait_until(lambda: not self.mapped(self.board), what="the board to hide")
                    self.tap(BOARD_KEYS)
                    wait_until(lambda: self.has_focus(self.board), what="the board back")
                finally:
                    self.tap(lock)
                    wait_until(lambda: not lock_on(self.desktop, lock),
                               what=lock + " off")

    def test_a_held_combination_acts_once(self):
        presses = KeyPresses(self.desktop.display, "b")
        self.addCleanup(presses.close)
        self.assertTrue(presses.started(DEADLINE), "the server records no key presses")

        def repeated():
            # A repeated press acted on would bring the board back, and the next hide it again.
            self.assertFalse(self.mapped(self.board), "the held keys acted again")
            return presses.count() > REPEATS

        self.desktop.run(["xdotool", "keydown", BOARD_KEYS])
        try:
            wait_until(lambda: not self.mapped(self.board), what="the board to hide")
            wait_until(repeated, what="the server to repeat the held key")
            self.desktop.round_trip(self.board)
            self.assertFalse(self.mapped(self.board), "the held keys acted again")
        finally:
            self.desktop.run(["xdotool", "keyup", BOARD_KEYS])
        self.desktop.round_trip(self.board)
        self.assertFalse(self.mapped(self.board), "letting go does nothing")
        self.assertIsNone(self.desktop.program.poll())


class OneCopy(unittest.TestCase):
    def test_a_second_copy_ends_at_its_first_hotkey_and_the_first_goes_on(self):
        with Desktop() as desktop:
            desktop.start_program(TRACE)
            board = desktop.wait_window(BOARD, only_visible=True, timeout=30)
            wait_until(lambda: "page-ready entry " in desktop.program_stderr(), timeout=30,
                       what="the first copy's quick entry")
            returncode, stderr = desktop.run_second_copy()
            self.assertNotEqual(returncode, 0)
            self.assertIn(DIAGNOSTIC + "Ctrl+Shift+Space\n", stderr)

            self.assertIsNone(desktop.program.poll(), "the first copy runs on")
            wait_until(lambda: len(desktop.find_windows(ENTRY)) == 1,
                       what="the second copy's windows to go")
            entry = desktop.find_windows(ENTRY)[0]
            desktop.key(QUICK_ENTRY_KEYS)
            wait_until(lambda: desktop.window_info(entry)["map_state"] == "IsViewable",
                       what="the first copy's quick entry")
            desktop.key(BOARD_KEYS)
            wait_until(lambda: desktop.window_info(entry)["map_state"] == "IsUnMapped",
                       what="the first copy's board keys")
            self.assertEqual(desktop.window_info(board)["map_state"], "IsViewable")


class TakenByAnotherProgram(unittest.TestCase):
    def test_a_combination_another_program_holds_stops_start_up(self):
        for key, combination in (("space", "Ctrl+Shift+Space"), ("b", "Ctrl+Shift+B")):
            with self.subTest(combination=combination), Desktop() as desktop:
                holder = subprocess.Popen([sys.executable, "-c", GRABBER, key], env=desktop.env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          text=True)
                try:
                    self.assertEqual(holder.stdout.readline().strip(), "held")
                    program = desktop.start_program()
                    self.assertNotEqual(program.wait(timeout=60), 0)
                    self.assertIn(DIAGNOSTIC + combination + "\n", desktop.program_stderr())
                finally:
                    holder.stdin.close()
                    holder.wait(timeout=10)
                    holder.stdout.close()


if __name__ == "__main__":
    unittest.main()
