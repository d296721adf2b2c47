"""Start-up choices for Wayland sessions on the real program: no X display, no session bus,
global shortcuts through a stand-in desktop portal, and one copy whatever the backend."""

import json
import subprocess
import unittest
from pathlib import Path

from rig import BINARY, Desktop, wait_until

BOARD, ENTRY = "Quillet", "快速录入"
TRACE = {"QUILLET_STARTUP_TRACE": "1"}
DIAGNOSTIC = ("Failed to setup app: error encountered during setup hook: "
              "HotKey already registered: Ctrl+Shift+Space\n")
STAND_IN = Path(__file__).resolve().parent / "portal_stand_in.py"
WAYLAND = {"WAYLAND_DISPLAY": "wayland-test", "XDG_SESSION_TYPE": "wayland"}


class NoXDisplay(unittest.TestCase):
    def test_without_an_x_display_it_says_xwayland_is_needed(self):
        for wayland in ("wayland-0", None):
            with self.subTest(wayland=wayland):
                env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
                if wayland:
                    env["WAYLAND_DISPLAY"] = wayland
                result = subprocess.run([str(BINARY)], env=env, capture_output=True, text=True,
                                        timeout=30)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("XWayland", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


class WithoutSessionBus(unittest.TestCase):
    def test_the_program_runs_alone_and_says_why_once(self):
        with Desktop() as desktop:
            program = desktop.start_program(
                dict(TRACE, DBUS_SESSION_BUS_ADDRESS="unix:path=" + str(desktop.home / "no-bus")))
            desktop.wait_window(BOARD, only_visible=True, timeout=30)
            wait_until(lambda: "page-ready entry " in desktop.program_stderr(), timeout=30,
                       what="the quick entry")
            self.assertIsNone(program.poll())
            said = [line for line in desktop.program_stderr().splitlines()
                    if "com.quillhaus.app" in line]
            self.assertEqual(len(said), 1, desktop.program_stderr())


class ThroughThePortal(unittest.TestCase):
    def portal_calls(self, desktop):
        out = desktop.run(["gdbus", "call", "--session", "--dest",
                           "org.freedesktop.portal.Desktop", "--object-path",
                           "/org/freedesktop/portal/desktop", "--method",
                           "org.quillet.test.PortalStandIn.Calls"])
        return json.loads(out.strip()[2:-3].encode().decode("unicode_escape"))

    def press(self, desktop, shortcut):
        desktop.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                     "--object-path", "/org/freedesktop/portal/desktop", "--method",
                     "org.quillet.test.PortalStandIn.Press", shortcut])

    def test_the_portal_binds_the_keys_runs_them_and_a_second_copy_still_ends(self):
        with Desktop() as desktop:
            portal = desktop.spawn(["/usr/bin/python3", str(STAND_IN)], stdout=subprocess.PIPE,
                                   text=True)
            self.assertEqual(portal.stdout.readline().strip(), "ready")
            program = desktop.start_program(dict(TRACE, **WAYLAND))
            board = desktop.wait_window(BOARD, only_visible=True, timeout=30)
            wait_until(lambda: "page-ready entry " in desktop.program_stderr(), timeout=30,
                       what="the quick entry")
            calls = self.portal_calls(desktop)
            self.assertEqual([c["method"] for c in calls],
                             ["Register", "CreateSession", "BindShortcuts"])
            self.assertEqual([s[0] for s in calls[2]["shortcuts"]],
                             ["show_quick_entry", "toggle_board"])

            entry = desktop.find_windows(ENTRY)[0]
            self.press(desktop, "show_quick_entry")
            wait_until(lambda: desktop.window_info(entry)["map_state"] == "IsViewable",
                       what="the quick entry from the portal's shortcut")

            returncode, stderr = desktop.run_second_copy(env=dict(desktop.env, **WAYLAND))
            self.assertNotEqual(returncode, 0)
            self.assertIn(DIAGNOSTIC, stderr)
            self.assertEqual(len(self.portal_calls(desktop)), 3, "the second copy bound nothing")
            self.assertIsNone(program.poll(), "the first copy runs on")
            self.assertEqual(desktop.window_info(board)["map_state"], "IsViewable")


if __name__ == "__main__":
    unittest.main()
