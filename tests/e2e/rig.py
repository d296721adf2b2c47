"""A private desktop for driving the real program: Xvfb, openbox and a D-Bus session bus.

Every process the rig starts is remembered by its PID and ended in `close()`, the program's
whole process group included (its WebKit helpers live there).
"""

import ctypes
import json
import os
import re
import select
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time
from pathlib import Path

from xlib import libx11

ROOT = Path(__file__).resolve().parents[2]
BINARY = ROOT / "build" / "quillet"
BRIDGE_HARNESS = ROOT / "build" / "bridge-harness"


_SHAPE_BOUNDING = 0  # ShapeBounding and ShapeInput of the X SHAPE extension
_SHAPE_INPUT = 2
_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

MOVE_CURSOR = b"fleur"  # the window manager's, while it moves a window

# A deadline only ends a hang: a loaded machine may take many seconds over what idles in one.
DEADLINE = 30.0


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class RigError(RuntimeError):
    pass


def read_rows(db_file, query, *values):
    """The rows of `query` on the database file, opened read-only beside the running program."""
    db = sqlite3.connect(f"file:{db_file}?mode=ro", uri=True)
    try:
        return db.execute(query, values).fetchall()
    finally:
        db.close()


def wait_until(predicate, timeout=DEADLINE, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a truthy value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RigError(f"timed out waiting for {what}")
        time.sleep(interval)


class Desktop:
    def __init__(self, width=1280, height=800, theme=None, xsettings_theme=None):
        """`theme` fixes GTK_THEME for the whole run; `xsettings_theme` instead starts an XSETTINGS
        manager announcing that theme name, which `set_xsettings_theme` changes while programs
        run, as a desktop's appearance switch does."""
        self.width, self.height = width, height
        self._xsettings = None
        self.home = Path(tempfile.mkdtemp(prefix="quillet-e2e-"))
        self._procs = []  # (Popen, kill whole group?)
        self.env = self._fresh_env(theme)
        try:
            self._start_session()
            if xsettings_theme:
                self._start_xsettings(xsettings_theme)
        except BaseException:
            self.close()
            raise

    # --- set-up -------------------------------------------------------------------------

    def _fresh_env(self, theme):
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TZ", "USER")}
        env.setdefault("LANG", "C.UTF-8")
        for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                          ("XDG_RUNTIME_DIR", "runtime")):
            path = self.home / sub
            path.mkdir(mode=0o700)
            env[name] = str(path)
        env["HOME"] = str(self.home)
        # Without these GTK and WebKit start accessibility and other helpers that outlive a test.
        env["NO_AT_BRIDGE"] = "1"
        env["GTK_A11Y"] = "none"
        env["GDK_BACKEND"] = "x11"
        if theme:
            env["GTK_THEME"] = theme
        return env

    def _start_session(self):
        """The X display, the session bus and the window manager; another kind of session (a
        Wayland compositor with XWayland) replaces this."""
        self._start_xvfb()
        self._start_dbus()
        self._start_openbox()

    def _spawn(self, argv, group=False, **kwargs):
        proc = subprocess.Popen(argv, env=self.env, start_new_session=group, **kwargs)
        self._procs.append((proc, group))
        return proc

    def spawn(self, argv, **kwargs):
        """Starts a helper on this desktop; it is ended with the rig."""
        return self._spawn(argv, **kwargs)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                        pass_fds=[write_end], stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    raise RigError("Xvfb did not report a display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RigError("Xvfb exited before reporting a display")
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_dbus(self):
        # Its own process group, so the services it activates end with it.
        proc = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--print-address=1"], group=True, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        ready, _, _ = select.select([proc.stdout], [], [], 10)
        if not ready:
            raise RigError("dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = proc.stdout.readline().strip()

    def _start_openbox(self):
        self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                   check=False),
                   what="the window manager")

    def _start_xsettings(self, theme_name):
        self._xsettings_conf = self.home / "xsettingsd.conf"
        self._xsettings_conf.write_text(f'Net/ThemeName "{theme_name}"\n')
        self._xsettings = self._spawn(["xsettingsd", "-c", str(self._xsettings_conf)],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.selection_owner("_XSETTINGS_S0"), what="the XSETTINGS manager")

    def run_second_copy(self, env=None, timeout=60):
        """Starts another copy of the program on this desktop and waits for it to end: its exit
        status and standard error."""
        second = subprocess.Popen([str(BINARY)], env=env or self.env, start_new_session=True,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            _, stderr = second.communicate(timeout=timeout)
        finally:
            if second.poll() is None:
                self._signal(second, True, signal.SIGKILL)
                second.wait()
        return second.returncode, stderr

    def selection_owner(self, name):
        """The X window owning the selection `name` on this display, or 0."""
        x = libx11()
        display = x.XOpenDisplay(self.display.encode())
        if not display:
            raise RigError(f"cannot open display {self.display}")
        try:
            return x.XGetSelectionOwner(display, x.XInternAtom(display, name.encode(), 0))
        finally:
            x.XCloseDisplay(display)

    def input_shape(self, wid):
        """The rectangles (x, y, width, height) of the window's input shape: where it takes the
        pointer; none at all while clicks pass through it."""
        return self._shape(wid, _SHAPE_INPUT)

    def bounding_shape(self, wid):
        """The rectangles of the window's outline: what of it is drawn at all."""
        return self._shape(wid, _SHAPE_BOUNDING)

    def _shape(self, wid, kind):
        x = libx11()
        xext = ctypes.CDLL("libXext.so.6")
        xext.XShapeGetRectangles.restype = ctypes.POINTER(_XRectangle)
        xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        x.XFree.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(self.display.encode())
        if not display:
            raise RigError(f"cannot open display {self.display}")
        try:
            count, ordering = ctypes.c_int(), ctypes.c_int()
            rects = xext.XShapeGetRectangles(display, wid, kind, ctypes.byref(count),
                                             ctypes.byref(ordering))
            shape = [(r.x, r.y, r.width, r.height) for r in rects[:count.value]]
            if rects:
                x.XFree(rects)
            return shape
        finally:
            x.XCloseDisplay(display)

    def set_xsettings_theme(self, theme_name):
        """Announces another GTK theme name to every program on this display."""
        if self._xsettings is None:
            raise RigError("this desktop runs no XSETTINGS manager")
        self._xsettings_conf.write_text(f'Net/ThemeName "{theme_name}"\n')
        self._xsettings.send_signal(signal.SIGHUP)

    # --- the program ----------------------------------------------------------------------

    def start_program(self, extra_env=None, binary=BINARY):
        """Starts the program; its standard error goes to a file read by `program_stderr`."""
        self._stderr_path = self.home / "program.stderr"
        env = dict(self.env, **(extra_env or {}))
        with open(self._stderr_path, "wb") as stderr:
            proc = subprocess.Popen([str(binary)], env=env, start_new_session=True,
                                    stdout=subprocess.DEVNULL, stderr=stderr)
        self._procs.append((proc, True))
        self.program = proc
        return proc

    def program_stderr(self):
        return self._stderr_path.read_text(errors="replace")

    def create_database(self, seed=None):
        """Makes the program's database file as its own first start would and runs the SQL script
        `seed` on it, so that a test can fill it before the program starts; returns its path."""
        request = {"id": 1, "op": "load", "args": {"db": "sqlite:todo.db"}}
        result = subprocess.run([str(BRIDGE_HARNESS)], env=self.env, capture_output=True,
                                text=True, timeout=30, input=json.dumps(request) + "\n")
        replies = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
        if not replies or replies[0].get("ok") is not True:
            raise RigError(f"could not create the database: {result.stdout} {result.stderr}")
        db_file = Path(self.env["XDG_DATA_HOME"]) / "com.quillhaus.app" / "todo.db"
        if seed:
            db = sqlite3.connect(db_file)
            try:
                db.executescript(seed)
                db.commit()
            finally:
                db.close()
        return db_file

    # --- X helpers --------------------------------------------------------------------------

    def run(self, argv, check=True, binary=False, seat=False):
        """Runs a tool on this desktop; with `seat`, one that presses keys, moves the pointer or
        reads the screen, where the user's keyboard, pointer and screen are (`seat_env`)."""
        result = subprocess.run(argv, env=self.seat_env() if seat else self.env,
                                capture_output=True, text=not binary, timeout=30)
        if check and result.returncode != 0:
            raise RigError(f"{argv[0]} failed: {result.stderr}")
        return result.stdout

    def seat_env(self):
        """The environment of the tools that stand for the user: here the X display itself."""
        return self.env

    def find_windows(self, title, only_visible=False):
        """X ids of the program's windows whose title is exactly `title`."""
        argv = ["xdotool", "search"]
        if only_visible:
            argv.append("--onlyvisible")
        argv += ["--name", "^" + re.escape(title) + "$"]
        found = [int(w) for w in self.run(argv, check=False).split()]
        # GDK's hidden client leader carries the application name too; toplevels have a type.
        return [w for w in found if self.xprop(w, "_NET_WM_WINDOW_TYPE") is not None]

    def wait_window(self, title, only_visible=False, timeout=DEADLINE):
        return wait_until(lambda: self.find_windows(title, only_visible), timeout=timeout,
                          what=f"window {title!r}")[0]

    def window_info(self, wid):
        """Position, size and map state as xwininfo reports them."""
        text = self.run(["xwininfo", "-id", str(wid)])
        field = lambda name: re.search(name + r":\s+(\S+)", text).group(1)
        return {
            "x": int(field("Absolute upper-left X")),
            "y": int(field("Absolute upper-left Y")),
            "width": int(field("Width")),
            "height": int(field("Height")),
            "map_state": field("Map State"),
        }

    def xprop(self, wid, prop):
        """The property's value text, or None when the window does not have it (or is gone)."""
        out = self.run(["xprop", "-len", "100000000", "-id", str(wid), prop], check=False).strip()
        if not out or "not found" in out or "no such atom" in out or not ("=" in out or ":" in out):
            return None
        return out.split("=", 1)[1].strip() if "=" in out else out.split(":", 1)[1].strip()

    def key(self, *keys, window=None):
        argv = ["xdotool", "key"]
        if window is not None:
            argv += ["--window", str(window)]
        self.run(argv + list(keys), seat=window is None)

    def type_text(self, text):
        self._map_keysyms(text)
        self.run(["xdotool", "type", "--delay", "20", text], seat=True)

    def _map_keysyms(self, text):
        """Gives every character beyond the keyboard's a key of its own before typing.

        Otherwise xdotool rebinds one spare key for each such character in turn, and a program
        that reads the keyboard map late takes a key for the wrong character or drops it: on a
        busy machine "写周报" arrived as "写"."""
        mapped = getattr(self, "_keysyms", {})
        wanted = [ch for ch in dict.fromkeys(text) if ord(ch) > 0x7E and ch not in mapped]
        if not wanted:
            return
        keymap = self.run(["xmodmap", "-pke"], seat=True)
        free = [int(line.split()[1]) for line in keymap.splitlines()
                if line.startswith("keycode") and line.rstrip().endswith("=")]
        free = [code for code in free if code not in mapped.values()]
        if len(free) < len(wanted):
            raise RigError(f"no free keys left for {wanted!r}")
        argv = ["xmodmap"]
        for ch, code in zip(wanted, free):
            mapped[ch] = code
            argv += ["-e", f"keycode {code} = U{ord(ch):04X}"]
        self._keysyms = mapped
        # The server tells every client of the new map before it sends any key typed after it,
        # and a client rereads the map when it reaches that notice: no key can overtake it.
        self.run(argv, seat=True)

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.run(["xdotool", "click", str(button)], seat=True)

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"], seat=True)
        fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(fields["X"]), int(fields["Y"])

    def move_pointer(self, x, y):
        # --sync waits for the pointer to move, which it never does when it is there already.
        if self.pointer() != (x, y):
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)], seat=True)

    def drag(self, start, by, steps=10, moves=True):
        """Presses the left button at `start`, moves by `by` in even steps and releases. With
        `moves`, the press starts a window move: the steps wait for the window manager to take
        the pointer, which it shows with its move cursor, so that the window follows each one."""
        x, y = start
        self.move_pointer(x, y)
        self.run(["xdotool", "mousedown", "1"], seat=True)
        if moves:
            wait_until(lambda: self.cursor()[1] == MOVE_CURSOR, what="the window move to begin")
        for step in range(1, steps + 1):
            self.move_pointer(x + by[0] * step // steps, y + by[1] * step // steps)
        self.run(["xdotool", "mouseup", "1"], seat=True)

    def cursor(self):
        """The pointer's cursor as the server shows it now: (serial, name)."""
        x = libx11()
        xfixes = ctypes.CDLL("libXfixes.so.3")
        xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(self.display.encode())
        if not display:
            raise RigError(f"cannot open display {self.display}")
        try:
            major, minor = ctypes.c_int(2), ctypes.c_int(0)
            xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
            image = xfixes.XFixesGetCursorImage(display)
            if not image:
                raise RigError("the server shows no cursor image")
            found = (image.contents.cursor_serial, image.contents.name)
            x.XFree(image)
            return found
        finally:
            x.XCloseDisplay(display)

    def round_trip(self, wid, timeout=DEADLINE):
        """Pings the program through its window (_NET_WM_PING) and waits for its answer: the
        program has then handled every X event the server sent it before the ping."""
        x = libx11()
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        display = x.XOpenDisplay(self.display.encode())
        if not display:
            raise RigError(f"cannot open display {self.display}")
        try:
            root = x.XDefaultRootWindow(display)
            protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
            # The answer goes to the root window, where this connection listens for it.
            x.XSelectInput(display, root, _SUBSTRUCTURE_NOTIFY_MASK)
            stamp = time.monotonic_ns() & 0x7FFFFFFF
            event = _XEvent()
            event.xclient.type = _CLIENT_MESSAGE
            event.xclient.window = wid
            event.xclient.message_type = protocols
            event.xclient.format = 32
            event.xclient.data[:] = [ping, stamp, wid, 0, 0]
            x.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
            x.XFlush(display)

            def answered():
                while x.XPending(display) > 0:
                    got = _XEvent()
                    x.XNextEvent(display, ctypes.byref(got))
                    if (got.type == _CLIENT_MESSAGE and got.xclient.message_type == protocols
                            and got.xclient.data[0] == ping and got.xclient.data[1] == stamp):
                        return True
                return False

            wait_until(answered, timeout=timeout, interval=0.02, what="the program's answer to a ping")
        finally:
            x.XCloseDisplay(display)

    def stable(self, x, y, width, height):
        """Whether the rectangle shows the same pixels in two screenshots in a row: drawing in
        it has come to rest."""
        first = self.pixels(x, y, width, height)
        return first == self.pixels(x, y, width, height)

    def screenshot(self, path=None):
        path = Path(path) if path else self.home / f"shot-{time.monotonic_ns()}.png"
        self.run(["import", "-window", "root", str(path)], seat=True)
        return path

    def crop(self, shot, x, y, width, height, path):
        """Writes the rectangle of a screenshot to `path`, for looking at."""
        self.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                  str(path)])
        return Path(path)

    def colours(self, x, y, width, height, shot=None):
        """Pixel counts by "#rrggbb" in a rectangle of a fresh (or given) screenshot."""
        shot = shot or self.screenshot()
        out = self.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                        "-depth", "8", "-format", "%c", "histogram:info:-"])
        counts = {}
        for line in out.splitlines():
            m = re.match(r"\s*(\d+):.*?#([0-9A-Fa-f]{6})", line)
            if m:
                counts["#" + m.group(2).lower()] = int(m.group(1))
        return counts

    def pixels(self, x, y, width, height, shot=None):
        """The rectangle's raw RGB bytes, to tell whether anything in it was drawn anew."""
        shot = shot or self.screenshot()
        return self.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                         "-depth", "8", "rgb:-"], binary=True)

    def window_colours(self, wid):
        info = self.window_info(wid)
        return self.colours(info["x"], info["y"], info["width"], info["height"])

    # --- tear-down ----------------------------------------------------------------------------

    def close(self):
        for proc, group in reversed(self._procs):
            if proc.poll() is None:
                self._signal(proc, group, signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self._signal(proc, group, signal.SIGKILL)
                    proc.wait(timeout=5)
            elif group:
                # The leader is gone; its helpers may not be.
                self._signal(proc, group, signal.SIGKILL)
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self._procs.clear()
        shutil.rmtree(self.home, ignore_errors=True)

    @staticmethod
    def _signal(proc, group, sig):
        try:
            if group:
                os.killpg(proc.pid, sig)
            else:
                proc.send_signal(sig)
        except ProcessLookupError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
