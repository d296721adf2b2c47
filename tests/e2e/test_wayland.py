"""Start-up choices for Wayland sessions on the real program: no X display, no session bus,
global shortcuts through a stand-in desktop portal (answering at once, or only when the test says,
as a dialog in front of the user would), and one copy whatever the backend."""

import subprocess
import unittest

from portal_control import portal_control, start_portal
from rig import BINARY, Desktop, wait_until
from test_tray import LABELS, MENU_PATH, Watcher, bus

BOARD, ENTRY = "Quillet", "快速录入"
TRACE = {"QUILLET_STARTUP_TRACE": "1"}
DIAGNOSTIC = ("Failed to setup app: error encountered during setup hook: "
              "HotKey already registered: Ctrl+Shift+Space\n")
FALLING_BACK = "grabbing the keys on the X display instead"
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
    def portal(self, desktop, method, *args):
        return portal_control(desktop, method, *args)

    def portal_calls(self, desktop):
        return self.portal(desktop, "Calls")

    def press(self, desktop, shortcut):
        self.portal(desktop, "Press", shortcut)

    def start_portal(self, desktop, *flags):
        return start_portal(desktop, *flags)

    def start_asked(self, desktop, *flags):
        """The program started with a portal that holds its answer to the bind: returns once the
        program has asked for the bind and both pages are up, the answer still held."""
        self.start_portal(desktop, "--hold", *flags)
        program = desktop.start_program(dict(TRACE, **WAYLAND))
        desktop.wait_window(BOARD, only_visible=True, timeout=30)
        wait_until(lambda: all(f"page-ready {label} " in desktop.program_stderr()
                               for label in ("main", "entry")), timeout=30,
                   what="both pages while the bind waits for its answer")
        wait_until(lambda: any(c["method"] == "BindShortcuts"
                               for c in self.portal_calls(desktop)),
                   what="the program to ask for the bind")
        self.assertIsNone(program.poll())
        return program

    def said(self, desktop, text):
        return [line for line in desktop.program_stderr().splitlines() if text in line]

    def test_the_portal_binds_the_keys_runs_them_and_a_second_copy_still_ends(self):
        with Desktop() as desktop:
            self.start_portal(desktop)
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
            # The portal's answer reaches the program a moment after the bind was asked for.
            wait_until(lambda: self.press(desktop, "show_quick_entry")
                       or desktop.window_info(entry)["map_state"] == "IsViewable",
                       interval=0.3, what="the quick entry from the portal's shortcut")

            returncode, stderr = desktop.run_second_copy(env=dict(desktop.env, **WAYLAND))
            self.assertNotEqual(returncode, 0)
            self.assertIn(DIAGNOSTIC, stderr)
            self.assertEqual(len(self.portal_calls(desktop)), 3, "the second copy bound nothing")
            self.assertIsNone(program.poll(), "the first copy runs on")
            self.assertEqual(desktop.window_info(board)["map_state"], "IsViewable")

    def test_the_program_comes_up_while_the_user_decides_and_a_key_works_after_the_answer(self):
        with Desktop() as desktop:
            watcher = Watcher(desktop)
            self.addCleanup(watcher.stop)
            self.start_asked(desktop)
            watcher.wait("registered", timeout=30)
            entry = desktop.find_windows(ENTRY)[0]
            self.assertNotEqual(desktop.window_info(entry)["map_state"], "IsViewable")

            self.portal(desktop, "AnswerBind")
            self.press(desktop, "show_quick_entry")
            wait_until(lambda: desktop.window_info(entry)["map_state"] == "IsViewable",
                       what="the quick entry from the shortcut bound late")
            self.assertEqual(self.said(desktop, FALLING_BACK), [])

    def test_a_late_decline_moves_the_keys_to_the_x_grab_with_one_line(self):
        with Desktop() as desktop:
            self.start_asked(desktop, "--decline")
            entry = desktop.find_windows(ENTRY)[0]
            self.assertEqual(self.said(desktop, FALLING_BACK), [])

            self.portal(desktop, "AnswerBind")
            wait_until(lambda: self.said(desktop, FALLING_BACK), what="the program to fall back")
            said = [line for line in desktop.program_stderr().splitlines()
                    if not line.startswith("quillet-trace:")]
            self.assertEqual(len(said), 1, said)
            self.assertIn("declined", said[0])
            # Xvfb's X grab takes keys from anywhere: XTest presses them as a keyboard would.
            desktop.key("ctrl+shift+space")
            wait_until(lambda: desktop.window_info(entry)["map_state"] == "IsViewable",
                       what="the quick entry from the X grab")

    def test_quitting_while_the_bind_waits_ends_with_status_zero_and_takes_the_dialog_down(self):
        with Desktop() as desktop:
            watcher = Watcher(desktop)
            self.addCleanup(watcher.stop)
            program = self.start_asked(desktop)
            name = watcher.wait("registered", timeout=30)["service"]
            root = bus(desktop, "layout", name, MENU_PATH)
            quit_id = next(c[0] for c in root[2] if c[1].get("label") == LABELS["quit"])
            bus(desktop, "clicked", name, MENU_PATH, quit_id)
            self.assertEqual(program.wait(timeout=20), 0, desktop.program_stderr())
            said = [line for line in desktop.program_stderr().splitlines()
                    if not line.startswith("quillet-trace:")]
            self.assertEqual(said, [])
            session = self.portal_calls(desktop)[2]["session"]
            closed = self.portal(desktop, "Closed")
            self.assertEqual([c["kind"] for c in closed], ["request", "session"], closed)
            self.assertEqual(closed[1]["path"], session)


if __name__ == "__main__":
    unittest.main()
