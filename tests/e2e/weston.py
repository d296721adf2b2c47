"""A real Wayland session for the program: weston with XWayland and a private session bus. The
program, the X helpers and the checks of the X desktop all work on the XWayland display.

Two kinds: headless, with no input devices at all; or with a seat, weston drawing its output into a
window of its own Xvfb, whose keyboard and pointer become the Wayland seat. Input must come through
the seat: on a seatless XWayland (22.1) a test extension pointer motion kills the server.
"""

import shutil
import subprocess

from rig import Desktop, RigError, wait_until

SOCKET = "wayland-quillet"


def weston_missing():
    """Why a Wayland session cannot start here, or None."""
    for program in ("weston", "Xwayland"):
        if shutil.which(program) is None:
            return f"{program} is not installed (scripts/setup.sh installs it)"
    return None


class WestonSession(Desktop):
    """WAYLAND_DISPLAY names weston's socket and DISPLAY the XWayland display it serves; both live
    in the session's own XDG_RUNTIME_DIR (mode 0700) and /tmp/.X11-unix."""

    def __init__(self, seat=False, width=1280, height=800):
        self.seat = seat
        super().__init__(width, height)

    def _start_session(self):
        backend = ["--backend=headless-backend.so"]
        if self.seat:
            self._start_xvfb()
            self._seat_env = dict(self.env)
            backend = ["--backend=x11-backend.so", "--use-pixman"]
        self._start_dbus()
        self._start_weston(backend)

    def seat_env(self):
        if not self.seat:
            raise RigError("a headless weston has no seat: no key press or pointer move reaches "
                           "its clients")
        return self._seat_env

    def _start_weston(self, backend):
        # weston picks a free X display itself and puts it in the environment of the programs it
        # launches: a launcher of its own writes it down, complete or not at all.
        said = self.home / "xwayland-display"
        announce = self.home / "announce-display"
        announce.write_text(f'#!/bin/sh\nprintf "%s\\n" "$DISPLAY" > "{said}.part" && '
                            f'mv "{said}.part" "{said}"\n')
        announce.chmod(0o700)
        config = self.home / "weston.ini"
        # No on-screen keyboard: nothing here types through an input method.
        config.write_text("[core]\nxwayland=true\n\n[input-method]\npath=\n\n"
                          f"[autolaunch]\npath={announce}\n")
        self.weston_log = self.home / "weston.log"
        weston = self._spawn(["weston", *backend, f"--socket={SOCKET}", f"--config={config}",
                              f"--log={self.weston_log}", f"--width={self.width}",
                              f"--height={self.height}"],
                             group=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def announced():
            if weston.poll() is not None:
                raise RigError(f"weston exited ({weston.returncode}): {self.weston_said()}")
            return said.exists() and said.read_text().strip()

        self.display = wait_until(announced, timeout=30, what="weston's XWayland display")
        if not self.display.startswith(":"):
            raise RigError(f"weston gave no X display to its clients: {self.display!r}")
        self.env["DISPLAY"] = self.display
        self.env["WAYLAND_DISPLAY"] = SOCKET
        self.env["XDG_SESSION_TYPE"] = "wayland"
        # XWayland starts on the first X client; weston's X window manager comes up with it.
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                   check=False),
                   timeout=30, what="XWayland and weston's X window manager")

    def weston_said(self):
        """The end of weston's log, for a failure's message."""
        if not self.weston_log.exists():
            return ""
        return self.weston_log.read_text(errors="replace")[-2000:]

    def wm_supports(self, atom):
        """Whether weston's X window manager lists `atom` in _NET_SUPPORTED."""
        supported = self.run(["xprop", "-root", "_NET_SUPPORTED"], check=False)
        return atom in supported.replace(",", " ").split()

    def window_shot(self, wid, path=None):
        """A picture of one X window: XWayland cannot read back its root window."""
        path = path or self.home / f"window-{wid}.png"
        self.run(["import", "-window", str(wid), str(path)])
        return path
