"""The tray icon of the real program: a StatusNotifierItem seen by a stand-in watcher on the
private session bus, and an XEmbed icon docked into trayer when no watcher is there."""

import json
import queue
import re
import subprocess
import threading
import time
import unittest
from pathlib import Path

from rig import BINARY, DEADLINE, Desktop, RigError, wait_until

HERE = Path(__file__).resolve().parent
# The system's Python has the GObject bindings the bus helpers need.
SYSTEM_PYTHON = "/usr/bin/python3"
BOARD, ENTRY = "Quillet", "快速录入"
MENU_PATH = "/MenuBar"
LABELS = {
    "show_main": "显示 / 隐藏看板",
    "quick_entry": "快速录入 (Ctrl+Shift+Space)",
    "restore_window": "恢复窗口交互（取消穿透）",
    "autostart": "开机自启",
    "quit": "退出",
}
SHOTS = Path(__file__).resolve().parents[2] / "build" / "e2e-shots"


class Watcher:
    """The stand-in watcher, its reports collected as they come."""

    def __init__(self, desktop):
        # Ended with the desktop, even when it never says it is ready.
        self.proc = desktop.spawn([SYSTEM_PYTHON, str(HERE / "sni_watcher.py")],
                                  stdout=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self.wait("ready")

    def _read(self):
        for line in self.proc.stdout:
            self.events.put(json.loads(line))

    def wait(self, kind, timeout=DEADLINE, **fields):
        deadline = time.monotonic() + timeout
        while True:
            for event in self.seen:
                if event["event"] == kind and all(event.get(k) == v for k, v in fields.items()):
                    self.seen.remove(event)
                    return event
            try:
                self.seen.append(self.events.get(timeout=max(0.0, deadline - time.monotonic())))
            except queue.Empty:
                raise RigError(f"the watcher saw no {kind} {fields or ''}") from None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=5)
        self.proc.stdout.close()


def bus(desktop, *args):
    return json.loads(desktop.run([SYSTEM_PYTHON, str(HERE / "sni_call.py"), *map(str, args)]))


def popup_menus(desktop):
    """The program's open popup menus: X id -> geometry."""
    found = desktop.run(["xdotool", "search", "--onlyvisible", "--classname", "^quillet$"],
                        check=False).split()
    menus = {}
    for w in map(int, found):
        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" not in (desktop.xprop(w, "_NET_WM_WINDOW_TYPE") or ""):
            continue
        # A menu that closes while it is being looked at is one that is not open.
        try:
            menus[w] = desktop.window_info(w)
        except (subprocess.CalledProcessError, AttributeError):
            continue
    return menus


def open_menu(desktop):
    return wait_until(lambda: popup_menus(desktop), what="the menu to open")


def choose_by_keys(desktop, position):
    """Chooses the menu's `position`-th item (separators do not count) as a user would by
    keyboard."""
    desktop.key(*["Down"] * position, "Return")
    wait_until(lambda: not popup_menus(desktop), what="the menu to close")


def active_window(desktop):
    out = desktop.run(["xdotool", "getactivewindow"], check=False).strip()
    return int(out) if out.isdigit() else None


class ProgramWithWatcher(unittest.TestCase):
    """One program whose item a watcher knows; each test leaves the board shown and focused."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.xdg = cls.desktop.home / "xdg"
            cls.xdg.mkdir()
            cls.watcher = Watcher(cls.desktop)
            cls.program = cls.desktop.start_program({"XDG_CONFIG_DIRS": str(cls.xdg)})
            cls.registered = cls.watcher.wait("registered")
            cls.name = cls.registered["service"]
            cls.board = cls.desktop.wait_window(BOARD, only_visible=True, timeout=30)
            cls.entry = cls.desktop.wait_window(ENTRY)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "watcher"):
            cls.watcher.stop()
        cls.desktop.close()

    def setUp(self):
        self.focus_board()

    def visible(self, wid):
        return wid in self.desktop.find_windows(BOARD if wid == self.board else ENTRY,
                                                only_visible=True)

    def focus_board(self):
        if not self.visible(self.board):
            bus(self.desktop, "call", self.name, "Activate", 0, 0)
            wait_until(lambda: self.visible(self.board), what="the board to show")
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(self.board)], check=False)
        wait_until(lambda: active_window(self.desktop) == self.board, what="the board's focus")

    def entries(self):
        """The exported menu's entries: (dbusmenu id, properties) in display order."""
        root = bus(self.desktop, "layout", self.name, MENU_PATH)
        return [(child[0], child[1]) for child in root[2]]

    def entry_id(self, tray_id):
        return next(i for i, props in self.entries() if props.get("label") == LABELS[tray_id])

    def choose(self, tray_id):
        bus(self.desktop, "clicked", self.name, MENU_PATH, self.entry_id(tray_id))

    def autostart_entries(self):
        """The autostart entries written, in the machine's folder or the user's."""
        return [f for f in (self.xdg / "autostart" / "quillet.desktop",
                            self.desktop.home / "config" / "autostart" / "quillet.desktop")
                if f.exists()]

    def autostart_mark(self):
        return dict(self.entries())[self.entry_id("autostart")].get("toggle-state")

    def test_the_item_registers_under_a_name_of_its_own(self):
        self.assertRegex(self.name, rf"^org\.kde\.StatusNotifierItem-{self.program.pid}-\d+$")
        self.assertTrue(bus(self.desktop, "has_owner", self.name))
        # The watcher learns the name from the one that owns it.
        owner = self.desktop.run(["dbus-send", "--session", "--print-reply",
                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.GetNameOwner", f"string:{self.name}"])
        self.assertIn(f'"{self.registered["sender"]}"', owner)

    def test_item_properties(self):
        props = bus(self.desktop, "props", self.name)
        # Read again: each answer hands the bus a reference of its own to the same image.
        for _ in range(3):
            self.assertEqual(bus(self.desktop, "props", self.name), props)
        self.assertEqual(props["Id"], "main-tray")
        self.assertEqual(props["Title"], "Quillet")
        self.assertEqual(props["Status"], "Active")
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertEqual(props["IconName"], "quillet")
        self.assertEqual(props["Menu"], MENU_PATH)
        self.assertFalse(props["ItemIsMenu"])
        self.assertEqual(props["ToolTip"][2], "Quillet")
        pixmaps = props["IconPixmap"]
        self.assertEqual([(w, h) for w, h, _ in pixmaps], [(s, s) for s in (16, 24, 32, 48, 64)])
        for w, h, argb in pixmaps:
            data = bytes.fromhex(argb)
            self.assertEqual(len(data), w * h * 4)
            # The icon's corner is transparent, its middle opaque: alpha leads each pixel.
            self.assertEqual(data[0], 0)
            middle = ((h // 2) * w + w // 2) * 4
            self.assertEqual(data[middle], 255)

    def test_the_exported_menu(self):
        entries = [props for _, props in self.entries()]
        self.assertEqual(len(entries), 7)
        self.assertEqual([p.get("type", "standard") for p in entries],
                         ["standard", "standard", "separator", "standard", "standard",
                          "separator", "standard"])
        self.assertEqual([entries[i].get("label") for i in (0, 1, 3, 4, 6)],
                         [LABELS[k] for k in ("show_main", "quick_entry", "restore_window",
                                              "autostart", "quit")])
        self.assertEqual(entries[4].get("toggle-type"), "checkmark")
        self.assertNotIn("toggle-type", entries[0])
        for props in entries:
            self.assertNotEqual(props.get("enabled"), False)
            self.assertNotIn("shortcut", props)
        # No autostart entry exists in the test's folders: unmarked.
        self.assertEqual(self.autostart_mark(), 0)

    def test_activate_hides_the_focused_board_and_shows_a_hidden_one(self):
        bus(self.desktop, "call", self.name, "Activate", 5, 5)
        wait_until(lambda: not self.visible(self.board), what="the board to hide")
        bus(self.desktop, "call", self.name, "Activate", 5, 5)
        wait_until(lambda: self.visible(self.board) and active_window(self.desktop) == self.board,
                   what="the board to come back with the focus")

    def test_show_main_toggles_the_board(self):
        self.choose("show_main")
        wait_until(lambda: not self.visible(self.board), what="the board to hide")
        self.choose("show_main")
        wait_until(lambda: self.visible(self.board) and active_window(self.desktop) == self.board,
                   what="the board to come back with the focus")

    def test_quick_entry_shows_the_quick_entry_with_the_focus(self):
        self.choose("quick_entry")
        wait_until(lambda: self.visible(self.entry) and active_window(self.desktop) == self.entry,
                   what="the quick entry with the focus")
        # Losing the focus hides it again.
        self.focus_board()
        wait_until(lambda: not self.visible(self.entry), what="the quick entry to hide")

    def test_autostart_flips_its_mark_and_writes_then_removes_the_entry(self):
        self.choose("autostart")
        wait_until(lambda: self.autostart_mark() == 1, what="the mark")
        written = wait_until(self.autostart_entries, what="the autostart entry")
        self.assertIn(f"Exec={BINARY}", written[0].read_text())
        self.choose("autostart")
        wait_until(lambda: self.autostart_mark() == 0, what="the mark to go")
        wait_until(lambda: not self.autostart_entries(), what="the entry to go")

    def test_restore_window_ends_click_through_on_the_board(self):
        info = self.desktop.window_info(self.board)
        # The title bar's click-through button, and a square around it.
        button = (info["x"] + 285, info["y"] + 23)
        square = (button[0] - 12, button[1] - 12, 24, 24)
        away = lambda: self.desktop.run(["xdotool", "mousemove", "--sync", "3", "3"])
        away()
        off = self.desktop.colours(*square)
        self.desktop.click(*button)
        away()
        wait_until(lambda: self.desktop.colours(*square) != off, what="click-through to show")
        self.choose("restore_window")
        wait_until(lambda: self.desktop.colours(*square) == off, what="click-through to end")

    def test_the_context_menu_opens_at_the_given_point_and_runs_what_is_chosen(self):
        bus(self.desktop, "call", self.name, "ContextMenu", 600, 700)
        (menu, where), = open_menu(self.desktop).items()
        self.assertEqual((where["x"], where["y"] + where["height"]), (600, 700),
                         "bottom-left corner at the point")
        self.assertTrue(self.visible(self.board), "the board stays as it was")
        choose_by_keys(self.desktop, 2)
        wait_until(lambda: self.visible(self.entry) and active_window(self.desktop) == self.entry,
                   what="the quick entry with the focus")

    def test_both_menus_keep_one_mark(self):
        # Chosen in the item's own popup, then in the exported menu: each choice flips once.
        bus(self.desktop, "call", self.name, "ContextMenu", 600, 700)
        open_menu(self.desktop)
        choose_by_keys(self.desktop, 4)
        wait_until(lambda: self.autostart_mark() == 1 and self.autostart_entries(),
                   what="the mark")
        self.choose("autostart")
        wait_until(lambda: self.autostart_mark() == 0 and not self.autostart_entries(),
                   what="the mark to go")
        # A second flip set off by either choice is made before the program answers what comes
        # after both: a ping behind the first's keys, and the mark's reading (a call on the bus,
        # answered in turn) behind the second's call.
        self.desktop.round_trip(self.board)
        self.assertEqual(self.autostart_mark(), 0)
        self.assertIsNone(self.program.poll())


class ItemLifecycle(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.watcher = Watcher(self.desktop)
        self.addCleanup(lambda: self.watcher.stop())
        self.program = self.desktop.start_program()
        self.name = self.watcher.wait("registered")["service"]

    def test_quit_takes_the_item_off_the_bus_and_ends_with_status_zero(self):
        root = bus(self.desktop, "layout", self.name, MENU_PATH)
        quit_id = next(c[0] for c in root[2] if c[1].get("label") == LABELS["quit"])
        bus(self.desktop, "clicked", self.name, MENU_PATH, quit_id)
        self.assertEqual(self.program.wait(timeout=DEADLINE), 0, self.desktop.program_stderr())
        self.watcher.wait("gone", name=self.name)
        self.assertFalse(bus(self.desktop, "has_owner", self.name))

    def test_a_restarted_watcher_gets_the_item_again(self):
        self.watcher.stop()
        self.watcher = Watcher(self.desktop)
        self.assertEqual(self.watcher.wait("registered")["service"], self.name)
        self.assertIsNone(self.program.poll())


def start_tray_panel(desktop):
    """An XEmbed tray (trayer) on the desktop, once its panel is there."""
    desktop.spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                   "--height", "32", "--transparent", "false", "--SetDockType", "true"],
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: desktop.run(["xdotool", "search", "--classname", "^panel$"],
                                   check=False).strip(), what="the tray")


def docked_icon(desktop):
    """The icon's window once it sits inside the tray's panel, with its geometry."""
    panel = desktop.run(["xdotool", "search", "--classname", "^panel$"], check=False)
    icons = desktop.run(["xdotool", "search", "--onlyvisible", "--classname", "^main-tray$"],
                        check=False).split()
    if not panel.strip() or not icons:
        return None
    tree = desktop.run(["xwininfo", "-tree", "-id", panel.split()[0]])
    wid = int(icons[0])
    if f"{wid:#x}" not in tree:
        return None
    return wid, desktop.window_info(wid)


def icon_centre(icon):
    info = icon[1]
    return info["x"] + info["width"] // 2, info["y"] + info["height"] // 2


class DockedIcon(unittest.TestCase):
    """No watcher on the bus: the icon docks into an XEmbed tray."""

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.xdg = self.desktop.home / "xdg"
        self.xdg.mkdir()
        start_tray_panel(self.desktop)
        self.program = self.desktop.start_program({"XDG_CONFIG_DIRS": str(self.xdg)})
        self.board = self.desktop.wait_window(BOARD, only_visible=True, timeout=30)
        self.entry = self.desktop.wait_window(ENTRY)
        self.icon = wait_until(self.docked_icon, what="the icon to dock")

    def docked_icon(self):
        return docked_icon(self.desktop)

    def visible(self, wid):
        return wid in self.desktop.find_windows(BOARD if wid == self.board else ENTRY,
                                                only_visible=True)

    def centre(self):
        return icon_centre(self.icon)

    def shot(self, name):
        SHOTS.mkdir(parents=True, exist_ok=True)
        return self.desktop.screenshot(SHOTS / name)

    def test_the_icon_docks_with_the_application_image(self):
        wid, info = self.icon
        self.assertGreaterEqual(min(info["width"], info["height"]), 16)
        self.assertEqual(info["map_state"], "IsViewable")

        def colours(shot=None):
            return self.desktop.colours(info["x"], info["y"], info["width"], info["height"], shot)

        def filled(found):
            # The icon's blue tile fills most of it.
            blue = sum(n for c, n in found.items() if int(c[5:7], 16) > 200 > int(c[1:3], 16))
            return blue > info["width"] * info["height"] // 3

        # Docked, it is drawn on the tray's own time.
        wait_until(lambda: filled(colours()), what="the docked icon drawn")
        found = colours(self.shot("tray-docked.png"))
        self.assertTrue(filled(found), found)

    def test_a_left_click_toggles_the_board(self):
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(self.board)], check=False)
        wait_until(lambda: active_window(self.desktop) == self.board, what="the board's focus")
        self.desktop.click(*self.centre())
        wait_until(lambda: not self.visible(self.board), what="the board to hide")
        self.assertEqual(popup_menus(self.desktop), {})
        self.desktop.click(*self.centre())
        wait_until(lambda: self.visible(self.board) and active_window(self.desktop) == self.board,
                   what="the board to come back with the focus")
        self.assertEqual(popup_menus(self.desktop), {})

    def test_a_right_click_opens_the_menu_at_the_pointer_and_choosing_runs_the_entry(self):
        x, y = self.centre()
        self.desktop.click(x, y, button=3)
        (menu, where), = open_menu(self.desktop).items()
        self.shot("tray-menu.png")
        # Bottom-left corner at the pointer, moved left only as far as the screen's edge needs.
        self.assertEqual(where["y"] + where["height"], y)
        self.assertEqual(where["x"], min(x, self.desktop.width - where["width"]))
        self.assertTrue(self.visible(self.board), "a right click leaves the board alone")
        choose_by_keys(self.desktop, 2)
        wait_until(lambda: self.visible(self.entry) and active_window(self.desktop) == self.entry,
                   what="the quick entry with the focus")

    def test_choosing_start_on_login_once_writes_the_entry_once(self):
        entry = self.xdg / "autostart" / "quillet.desktop"
        user = self.desktop.home / "config" / "autostart" / "quillet.desktop"
        self.desktop.click(*self.centre(), button=3)
        open_menu(self.desktop)
        choose_by_keys(self.desktop, 4)
        wait_until(lambda: entry.exists() or user.exists(), what="the autostart entry")
        # The program has then handled the chosen entry's keys and whatever they set off at once.
        self.desktop.round_trip(self.board)
        self.assertTrue(entry.exists() or user.exists(), "chosen once, switched once")
        self.desktop.click(*self.centre(), button=3)
        open_menu(self.desktop)
        self.shot("tray-menu-marked.png")
        choose_by_keys(self.desktop, 4)
        wait_until(lambda: not entry.exists() and not user.exists(), what="the entry to go")

    def test_quit_takes_the_icon_away_and_ends_with_status_zero(self):
        self.desktop.click(*self.centre(), button=3)
        open_menu(self.desktop)
        choose_by_keys(self.desktop, 5)
        self.assertEqual(self.program.wait(timeout=DEADLINE), 0, self.desktop.program_stderr())
        self.assertIsNone(self.docked_icon())


if __name__ == "__main__":
    unittest.main()
