"""The quick entry's two latencies on the real program, measured from outside as a user feels
them: keys pressed through the X server's test extension, timestamped, then the server polled
in a tight loop.

- hotkey to focus: from the press of Ctrl+Shift+Space to the X input focus on the quick entry
  (whose input holds the page's focus from load on, so that is when typing lands in it);
- Enter to row: from the press of Enter to the board's first row painted anew.

Both with a fresh file and with a long history (10,000 completed tasks over ~257 days, which the
board reads again after each new task). Each figure is the median of 20 runs; the hotkey's first
press after start, which finds the quick entry never shown yet, is printed on its own beside it.
Prints figures; never fails the build.
"""

import ctypes
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from rig import Desktop, wait_until  # noqa: E402
from xlib import libx11  # noqa: E402

RUNS = 20
FIRST_ROW_RECT = (0, 78, 340, 31)  # on the board, from its top-left corner
GOALS = {"hotkey to focus": 50, "Enter to row": 100}


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Server:
    """A direct X connection: key presses through XTest, the focus and pixels read back."""

    def __init__(self, display_name):
        x = self.x = libx11()
        t = self.t = ctypes.CDLL("libXtst.so.6")
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int)]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                        ctypes.c_ulong]
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def keycode(self, name):
        return self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))

    def key(self, name, press):
        self.t.XTestFakeKeyEvent(self.display, self.keycode(name), 1 if press else 0, 0)
        self.x.XFlush(self.display)

    def tap(self, *names):
        """Presses the keys in order and lets them go in reverse; returns when the last went
        down, as the moment the combination took effect."""
        for name in names:
            self.key(name, True)
        pressed = time.perf_counter()
        for name in reversed(names):
            self.key(name, False)
        self.x.XSync(self.display, 0)
        return pressed

    def focus_within(self, toplevel):
        """Whether the X input focus is on `toplevel` or a window inside it."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        current = window.value
        while current > 1:  # None and PointerRoot end the walk
            if current == toplevel:
                return True
            if current == self.root:
                return False
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not self.x.XQueryTree(self.display, current, ctypes.byref(root), ctypes.byref(parent),
                                     ctypes.byref(children), ctypes.byref(count)):
                return False
            if children:
                self.x.XFree(children)
            current = parent.value
        return False

    def pixels(self, x, y, width, height):
        image = self.x.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        finally:
            self.x.XDestroyImage(image)


def poll(predicate, timeout=5.0):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        if predicate():
            return time.perf_counter()
    return None


def type_word(server, word):
    for char in word:
        server.tap(char)


HISTORY = """
INSERT INTO tasks (content, done, due_date, completed_at)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
  SELECT 'finished task number ' || i, 1, date('now', 'localtime', '-' || (i / 39) || ' days'),
         strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (i / 39) || ' days', '-' || i || ' seconds')
  FROM n;
"""


def measure(history):
    figures = {name: [] for name in GOALS}
    missed = {name: 0 for name in GOALS}
    first = None  # the hotkey's first press, or None when it missed
    with Desktop() as desktop:
        seed = "INSERT INTO tasks (content, due_date) VALUES ('start', date('now', 'localtime'));"
        desktop.create_database(seed + (HISTORY if history else ""))
        desktop.start_program({"QUILLET_STARTUP_TRACE": "1"})
        board = desktop.wait_window("Quillet", only_visible=True, timeout=30)
        wait_until(lambda: all(f"page-ready {label} " in desktop.program_stderr()
                               for label in ("main", "entry")), timeout=30, what="both pages")
        entry = desktop.find_windows("快速录入")[0]
        info = desktop.window_info(board)
        row = (info["x"] + FIRST_ROW_RECT[0], info["y"] + FIRST_ROW_RECT[1]) + FIRST_ROW_RECT[2:]
        time.sleep(8 if history else 2)  # the board's first reload drawn
        server = Server(desktop.display)
        try:
            for run in range(RUNS):
                pressed = server.tap("Control_L", "Shift_L", "space")
                focused = poll(lambda: server.focus_within(entry))
                if focused is None:
                    missed["hotkey to focus"] += 1
                    continue
                figures["hotkey to focus"].append((focused - pressed) * 1000)
                if run == 0:
                    first = figures["hotkey to focus"][0]
                # A distinct word each time, so the new first row differs from the last one.
                type_word(server, "task" + "abcdefghijklmnopqrstuvwxyz"[run] * (1 + run % 3))
                time.sleep(0.1)
                before = server.pixels(*row)
                pressed = server.tap("Return")
                painted = poll(lambda: server.pixels(*row) != before)
                if painted is None:
                    missed["Enter to row"] += 1
                else:
                    figures["Enter to row"].append((painted - pressed) * 1000)
                poll(lambda: not server.focus_within(entry), timeout=2)
                time.sleep(0.3)
        finally:
            server.close()
    label = "long history" if history else "fresh file"
    for name, goal in GOALS.items():
        values = figures[name]
        if not values:
            print(f"quick entry ({label}), {name}: no run finished ({missed[name]} missed)")
            continue
        first_text = f", first {first:.1f}" if name == "hotkey to focus" and first is not None else ""
        print(f"quick entry ({label}), {name}: median {statistics.median(values):.1f} ms"
              f"{first_text} over "
              f"{len(values)} runs (min {min(values):.1f}, max {max(values):.1f}"
              f"{f', {missed[name]} missed' if missed[name] else ''})   (goal: under {goal} ms)")


def main():
    for history in (False, True):
        measure(history)


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # a measurement that cannot run says so and fails nothing
        print(f"quick entry: the measurement did not run: {error}")
