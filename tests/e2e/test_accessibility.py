"""The board as a screen reader and a keyboard user meet it: the real program with accessibility
on, its accessible tree read over AT-SPI, keys pressed on the X display."""

import json
import sqlite3
import subprocess
import time
import unittest
from pathlib import Path

from rig import DEADLINE, Desktop, RigError, wait_until

HERE = Path(__file__).resolve().parent
APP = "quillet"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with AT-SPI's introspection bindings
TODAY = time.strftime("%Y-%m-%d")

# Listed newest first: 交房租 (urgent), 买牛奶. The history holds 写周报 in 工作.
SEED = f"""
    INSERT INTO task_groups (id, name, color, sort) VALUES (1, '工作', '#e8590c', 0);
    INSERT INTO tasks (id, content, group_id, due_date) VALUES
        (1, '买牛奶', NULL, '{TODAY}');
    INSERT INTO tasks (id, content, group_id, due_date, urgent) VALUES
        (2, '交房租', NULL, '{TODAY}', 1);
    INSERT INTO tasks (id, content, group_id, due_date, done, completed_at) VALUES
        (3, '写周报', 1, '{TODAY}', 1, '2026-01-05T01:00:00.000Z');
"""

PIN_NONE = "普通窗口 → 点击切换为「始终置顶」"
PIN_TOP = "始终置顶 → 点击切换为「贴桌面」"
GHOST_OFF = "鼠标穿透"


class AccessibleDesktop(Desktop):
    """The rig's desktop with accessibility on: the accessibility bus started from the private
    session bus, and nothing in the environment that turns GTK's or WebKit's bridge off."""

    def _fresh_env(self, theme):
        env = super()._fresh_env(theme)
        for name in ("NO_AT_BRIDGE", "GTK_A11Y", "GTK_MODULES"):
            env.pop(name, None)
        return env

    def _start_session(self):
        super()._start_session()
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: "unix:" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], check=False), what="the accessibility bus")

    def tree(self):
        """The program's accessible nodes, in tree order."""
        result = subprocess.run([SYSTEM_PYTHON, str(HERE / "atspi_tree.py"), APP], env=self.env,
                                capture_output=True, text=True, timeout=DEADLINE)
        if result.returncode != 0:
            raise RigError(f"reading the accessible tree failed: {result.stderr}")
        return json.loads(result.stdout or "[]")


def page_nodes(tree):
    """The nodes inside the web page, below its document."""
    for i, node in enumerate(tree):
        if node["role"] == "document web":
            return [n for n in tree[i + 1:] if n["depth"] > node["depth"]]
    return []


def find(nodes, role, name=None):
    return [n for n in nodes if n["role"] == role and (name is None or n["name"] == name)]


def focused(tree):
    """The innermost node of the page that has the focus."""
    inside = [n for n in page_nodes(tree) if "focused" in n["states"]]
    return (inside[-1]["role"], inside[-1]["name"]) if inside else None


class Accessibility(unittest.TestCase):
    def setUp(self):
        self.desktop = AccessibleDesktop()
        self.addCleanup(self.desktop.close)
        self.db_file = self.desktop.create_database(SEED)
        self.desktop.start_program()
        self.board = self.desktop.wait_window("Quillet", only_visible=True, timeout=30)
        # The page is read once its rows are in the tree.
        self.nodes = self.wait_page(lambda nodes: len(find(nodes, "list item")) == 2,
                                    "the rows in the accessible tree")

    def wait_page(self, ready, what):
        seen = []

        def check():
            seen[:] = page_nodes(self.desktop.tree())
            return ready(seen)

        try:
            wait_until(check, timeout=60, interval=0.3, what=what)
        except RigError as error:
            raise AssertionError(f"{error}; the page shows {summary(seen)}") from error
        return list(seen)

    def wait_focus(self, expected):
        seen = []

        def check():
            seen[:] = [focused(self.desktop.tree())]
            return seen[0] == expected

        try:
            wait_until(check, interval=0.2, what=f"the focus on {expected}")
        except RigError as error:
            raise AssertionError(f"the focus is on {seen[0]}, not {expected}") from error

    def rows(self, query):
        db = sqlite3.connect(f"file:{self.db_file}?mode=ro", uri=True)
        try:
            return db.execute(query).fetchall()
        finally:
            db.close()

    def test_roles_names_and_states_of_the_main_controls(self):
        # (role, name, states it has, states it has not)
        table = [
            ("push button", "查看已完成历史", {"focusable"}, set()),
            ("toggle button", GHOST_OFF, {"focusable"}, {"pressed", "checked"}),
            ("toggle button", PIN_NONE, {"focusable"}, {"pressed", "checked"}),
            ("toggle button", "全部", {"focusable", "pressed"}, set()),
            ("toggle button", "工作", {"focusable"}, {"pressed", "checked"}),
            ("push button", "新建分组", {"focusable"}, set()),
            ("check box", "交房租", {"focusable", "checkable"}, {"checked"}),
            ("check box", "买牛奶", {"focusable", "checkable"}, {"checked"}),
            ("push button", "标记紧急", {"focusable"}, set()),
            ("push button", "取消紧急", {"focusable"}, set()),
            ("push button", "删除", {"focusable"}, set()),
        ]
        self.check_table(self.nodes, table)

        # The pin and click-through buttons say when they are pressed.
        self.desktop.key("Tab", "Tab", "Tab")
        self.wait_focus(("toggle button", PIN_NONE))
        self.desktop.key("space")
        nodes = self.wait_page(lambda n: find(n, "toggle button", PIN_TOP), "the pin mode top")
        self.check_table(nodes, [("toggle button", PIN_TOP, {"pressed"}, set())])

    def check_table(self, nodes, table):
        for role, name, has, lacks in table:
            with self.subTest(role=role, name=name):
                found = find(nodes, role, name)
                self.assertTrue(found, f"no {role} named {name!r} in {summary(nodes)}")
                states = set(found[0]["states"])
                self.assertEqual((has - states, lacks & states), (set(), set()), found[0])

    def test_tab_order_and_the_keys_of_the_list(self):
        order = [
            ("push button", "查看已完成历史"),
            ("toggle button", GHOST_OFF),
            ("toggle button", PIN_NONE),
            ("toggle button", "全部"),
            ("toggle button", "工作"),
            ("push button", "新建分组"),
            ("check box", "交房租"),
            ("push button", "取消紧急"),
            ("push button", "删除"),
            ("check box", "买牛奶"),
            ("push button", "标记紧急"),
            ("push button", "删除"),
        ]
        for role, name in order:
            self.desktop.key("Tab")
            if name is None:
                wait_until(lambda: (focused(self.desktop.tree()) or ("",))[0] == role,
                           what=f"the focus on a {role}")
            else:
                self.wait_focus((role, name))

        self.desktop.key("Up")
        self.wait_focus(("check box", "交房租"))
        self.desktop.key("Down")
        self.wait_focus(("check box", "买牛奶"))
        self.desktop.key("space")
        wait_until(lambda: self.rows("SELECT done FROM tasks WHERE id = 1") == [(1,)],
                   what="Space to complete the row")
        # The row went to the history; the focus went to the row at its place.
        self.wait_focus(("check box", "交房租"))
        self.desktop.key("Delete")
        wait_until(lambda: self.rows("SELECT id FROM tasks WHERE id = 2") == [],
                   what="Delete to delete the row")

    def test_the_dialog_holds_the_focus_and_gives_it_back(self):
        self.desktop.key("Tab")
        self.wait_focus(("push button", "查看已完成历史"))
        self.desktop.key("space")
        self.wait_focus(("push button", "返回待办列表"))
        # Past the title bar's other buttons and the chips to the section's clear button.
        for _ in range(6):
            self.desktop.key("Tab")
        self.wait_focus(("push button", "清空"))
        self.desktop.key("space")
        nodes = self.wait_page(lambda n: find(n, "dialog"), "the dialog")
        dialog = find(nodes, "dialog")[0]
        text = "清空「工作」的全部已完成记录？共 1 条。"
        self.assertEqual((dialog["name"], "modal" in dialog["states"]), ("确认清空", True), dialog)
        self.assertIn(text, [dialog["description"], *dialog["described_by"]], dialog)
        self.wait_focus(("push button", "取消"))
        self.desktop.key("Tab")
        self.wait_focus(("push button", "清空"))
        self.desktop.key("Tab")
        self.wait_focus(("push button", "取消"))
        self.desktop.key("shift+Tab")
        self.wait_focus(("push button", "清空"))
        self.desktop.key("Escape")
        self.wait_page(lambda n: not find(n, "dialog"), "the dialog to close")
        self.wait_focus(("push button", "清空"))
        self.assertEqual(self.rows("SELECT id FROM tasks WHERE done = 1"), [(3,)])

    def test_rows_keep_their_height_under_the_pointer_and_align_their_text(self):
        before = rows_by_task(self.nodes)
        self.assertEqual(sorted(before), ["买牛奶", "交房租"], summary(self.nodes))
        # The urgent row and the plain one start their text at the same x.
        self.assertEqual(before["交房租"]["text_x"], before["买牛奶"]["text_x"])

        x, y, width, height = before["交房租"]["extents"]
        self.desktop.move_pointer(x + width // 2, y + height // 2)
        nodes = self.wait_page(
            lambda n: any("showing" in b["states"] for b in find(n, "push button", "删除")),
            "the row's buttons under the pointer")
        after = rows_by_task(nodes)
        self.assertEqual({k: row["extents"] for k, row in after.items()},
                         {k: row["extents"] for k, row in before.items()})


    def tooltip(self):
        """The shown tooltip's pixels, or None while none shows. The tooltip is a window of the
        program's own, outside the accessible tree: what it says is told by how it looks."""
        for wid in self.desktop.run(["xdotool", "search", "--onlyvisible", "--classname",
                                     APP], check=False).split():
            if "TOOLTIP" in (self.desktop.xprop(wid, "_NET_WM_WINDOW_TYPE") or ""):
                info = self.desktop.window_info(wid)
                if info["map_state"] == "IsViewable":
                    return self.desktop.pixels(info["x"], info["y"], info["width"], info["height"])
        return None

    def settled_tooltip(self, wanted, what):
        """Waits for a tooltip that `wanted` accepts and that has come to rest; returns it."""
        last = [None]

        def check():
            now = self.tooltip()
            settled = now is not None and now == last[0] and wanted(now)
            last[0] = now
            return settled

        wait_until(check, interval=0.3, what=what)
        return last[0]

    def test_tooltips_follow_the_title_under_a_resting_pointer(self):
        for role, first_title in (("toggle button", PIN_NONE), ("push button", "查看已完成历史")):
            with self.subTest(button=first_title):
                nodes = self.wait_page(lambda n: find(n, role, first_title), first_title)
                x, y, width, height = find(nodes, role, first_title)[0]["extents"]
                centre = (x + width // 2, y + height // 2)
                self.desktop.move_pointer(centre[0] - 3, centre[1])
                self.desktop.move_pointer(*centre)
                shown = [self.settled_tooltip(lambda t: True, f"the tooltip of {first_title}")]
                # The pin goes round its three modes back to the first; the history button
                # goes to the history and back. The pointer never moves meanwhile.
                for _ in range(3 if role == "toggle button" else 2):
                    self.desktop.run(["xdotool", "click", "1"], seat=True)
                    shown.append(self.settled_tooltip(lambda t: t != shown[-1],
                                                      "the tooltip of the new title"))
                self.assertEqual(shown[-1], shown[0])
                self.assertEqual(len(set(shown)), len(shown) - 1)
                self.desktop.move_pointer(centre[0], centre[1] + 200)
                wait_until(lambda: self.tooltip() is None, what="the tooltip to go")


def rows_by_task(nodes):
    """The list items by their task's text: their extents and where their text starts."""
    rows = {}
    for i, node in enumerate(nodes):
        if node["role"] != "list item":
            continue
        inside = [n for n in nodes[i + 1:i + 8] if n["depth"] == node["depth"] + 1]
        text = next(n for n in inside if n["role"] == "section")
        rows[text["text"]] = {"extents": node["extents"], "text_x": text["extents"][0]}
    return rows


def summary(nodes):
    return [(n["role"], n["name"], n["states"]) for n in nodes if n["name"] or n["role"] != "section"]


if __name__ == "__main__":
    unittest.main()
