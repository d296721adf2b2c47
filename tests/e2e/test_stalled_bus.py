"""The real program on a session bus that has hung (tests/e2e/silent_bus.py): it lets the program
in and then answers none of its calls. The board comes up and answers, the tray docks as when no
notification area is there, the keys are grabbed on the X display, and quitting ends at once with
status zero."""

import subprocess
import unittest

from rig import Desktop, RigError, wait_until
from test_tray import (BOARD, ENTRY, SYSTEM_PYTHON, HERE, choose_by_keys, docked_icon,
                       icon_centre, open_menu, start_tray_panel)

TRACE = {"QUILLET_STARTUP_TRACE": "1"}
WAYLAND = {"WAYLAND_DISPLAY": "wayland-test", "XDG_SESSION_TYPE": "wayland"}
GIVING_UP = "another copy would go unnoticed"


def start_silent_bus(desktop, *flags):
    """The hung bus on a socket of the desktop's own; its address."""
    path = desktop.home / "hung-bus"
    bus = desktop.spawn([SYSTEM_PYTHON, str(HERE / "silent_bus.py"), str(path), *flags],
                        stdout=subprocess.PIPE, text=True)
    said = bus.stdout.readline().strip()
    if said != "ready":
        raise RigError(f"the hung bus did not start: {said!r}")
    return "unix:path=" + str(path)


class HungSessionBus(unittest.TestCase):
    def test_the_board_keys_and_docked_icon_work_and_quitting_ends_at_once(self):
        cases = [
            ("an X session", {}, None),
            ("a Wayland session", WAYLAND,
             "no desktop portal offers global shortcuts; the keys are grabbed on the X display"),
        ]
        for name, session, keys_line in cases:
            with self.subTest(name), Desktop() as desktop:
                start_tray_panel(desktop)
                address = start_silent_bus(desktop, "--hello")
                program = desktop.start_program(
                    dict(TRACE, DBUS_SESSION_BUS_ADDRESS=address, **session))
                said = desktop.program_stderr
                board = desktop.wait_window(BOARD, only_visible=True, timeout=30)
                wait_until(lambda: all(f"page-ready {label} " in said()
                                       for label in ("main", "entry")),
                           timeout=30, what="both pages")
                # Waiting for the bus would have held the pages until it was given up on.
                self.assertNotIn(GIVING_UP, said())
                icon = wait_until(lambda: docked_icon(desktop), what="the icon to dock")

                entry = desktop.find_windows(ENTRY)[0]
                wait_until(lambda: desktop.key("ctrl+shift+space")
                           or desktop.window_info(entry)["map_state"] == "IsViewable",
                           interval=0.3, what="the quick entry from the X grab")
                if keys_line:
                    self.assertEqual(len([l for l in said().splitlines() if keys_line in l]), 1,
                                     said())
                self.assertEqual(desktop.window_info(board)["map_state"], "IsViewable")

                desktop.click(*icon_centre(icon), button=3)
                open_menu(desktop)
                choose_by_keys(desktop, 5)
                # Sooner than the 25 s a call left waiting on the hung bus would hold it.
                self.assertEqual(program.wait(timeout=20), 0, said())
                # The program's own words only; GTK's docked icon has some of its own.
                others = [line for line in said().splitlines()
                          if line.startswith("quillet:")
                          and (not keys_line or keys_line not in line)
                          and GIVING_UP not in line]
                self.assertEqual(others, [])


if __name__ == "__main__":
    unittest.main()
