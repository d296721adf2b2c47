"""The history's days and its search in the real program: the day of each completion on its row,
Ctrl+F and the 🔍 button, words in Chinese and Latin letters narrowing the list and the badge,
Escape. The page is read over AT-SPI; keys and clicks go through the X display."""

import time
import unittest
from datetime import datetime, timedelta, timezone

from rig import RigError, wait_until
from test_accessibility import AccessibleDesktop, find, focused, page_nodes, summary

TODAY = time.strftime("%Y-%m-%d")
NOW = datetime.now(timezone.utc)


def stamp(moment):
    """As the page writes a completion: ISO text in UTC."""
    return moment.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def local_day(moment):
    return moment.astimezone().strftime("%Y-%m-%d")


# A minute ago is today unless the test starts on the stroke of midnight.
JUST_NOW = NOW - timedelta(minutes=1)
YESTERDAY = NOW - timedelta(days=1)
LAST_YEAR = datetime(NOW.year - 1, 6, 15, 4, 0, tzinfo=timezone.utc)

def month_day(moment):
    """The day as a row shows it within this year."""
    day = local_day(moment)
    return day[5:] if day[:4] == TODAY[:4] else day


EVERY = [
    ("写周报 Weekly Report", "今天"),
    ("交周报给王经理", month_day(YESTERDAY)),
    ("修好 weekly 备份脚本", local_day(LAST_YEAR)),
    ("买牛奶", None),
]

SEED = f"""
    INSERT INTO task_groups (id, name, color, sort) VALUES (1, '工作', '#e8590c', 0),
                                                          (2, '家', '#0d9488', 1);
    INSERT INTO tasks (id, content, group_id, due_date) VALUES (1, '买菜', NULL, '{TODAY}');
    INSERT INTO tasks (id, content, group_id, due_date, done, completed_at) VALUES
        (10, '写周报 Weekly Report', 1, '{TODAY}', 1, '{stamp(JUST_NOW)}'),
        (11, '交周报给王经理', 1, '{TODAY}', 1, '{stamp(YESTERDAY)}'),
        (12, '修好 weekly 备份脚本', 2, '{TODAY}', 1, '{stamp(LAST_YEAR)}'),
        (13, '买牛奶', NULL, '{TODAY}', 1, 'not a time');
"""


def history_rows(nodes):
    """The history's rows as (task text, its day or None), in the order shown."""
    rows = []
    for i, node in enumerate(nodes):
        if node["role"] != "list item":
            continue
        inside = [n for n in nodes[i + 1:i + 10] if n["depth"] == node["depth"] + 1]
        texts = [n["text"] for n in inside if n["role"] == "section" and n["text"]]
        rows.append((texts[0] if texts else None, texts[1] if len(texts) > 1 else None))
    return rows


def badge(nodes):
    """The count beside the title: the page's first text that is a number alone."""
    numbers = (n["text"] for n in nodes if n["role"] == "section" and (n["text"] or "").isdigit())
    return next(numbers, None)


class HistorySearch(unittest.TestCase):
    def setUp(self):
        self.desktop = AccessibleDesktop()
        self.addCleanup(self.desktop.close)
        self.desktop.create_database(SEED)
        self.desktop.start_program()
        self.desktop.wait_window("Quillet", only_visible=True, timeout=30)
        nodes = self.wait_page(lambda n: len(find(n, "list item")) == 1, "today's row")
        self.row_height = find(nodes, "list item")[0]["extents"][3]

    def wait_tree(self, ready, what):
        """The accessible tree once `ready` holds for it; on a time-out, what the page showed."""
        seen = []

        def check():
            seen[:] = self.desktop.tree()
            return ready(seen)

        try:
            wait_until(check, timeout=60, interval=0.3, what=what)
        except RigError as error:
            raise AssertionError(f"{error}; the page shows {summary(page_nodes(seen))}, "
                                 f"the focus on {focused(seen)}") from error
        return list(seen)

    def wait_page(self, ready, what):
        return page_nodes(self.wait_tree(lambda tree: ready(page_nodes(tree)), what))

    def wait_rows(self, rows, count):
        return self.wait_page(lambda n: (history_rows(n), badge(n)) == (rows, count),
                              f"the rows {rows} and the count {count}")

    def wait_focus(self, expected):
        self.wait_tree(lambda tree: focused(tree) == expected, f"the focus on {expected}")

    def test_days_and_search_by_ctrl_f(self):
        # From the todo list, Ctrl+F shows the history with its search focused.
        self.desktop.key("ctrl+f")
        self.wait_focus(("entry", "搜索已完成"))
        nodes = self.wait_rows(EVERY, "4")
        # The day keeps the rows as high as today's: the history's window of drawn rows counts on it.
        heights = [n["extents"][3] for n in find(nodes, "list item")]
        self.assertEqual(heights, [self.row_height] * 4)

        table = [
            ("周报", [EVERY[0], EVERY[1]], "2"),
            ("周报 王", [EVERY[1]], "1"),
            ("WEEKLY", [EVERY[0], EVERY[2]], "2"),
            ("report 写", [EVERY[0]], "1"),
        ]
        for typed, rows, count in table:
            with self.subTest(typed=typed):
                self.desktop.key("ctrl+a", "BackSpace")
                self.desktop.type_text(typed)
                self.wait_rows(rows, count)

        self.desktop.key("ctrl+a")
        self.desktop.type_text("咖啡")
        nodes = self.wait_page(lambda n: any(x["text"] == "没有找到" for x in n), "没有找到")
        self.assertEqual((history_rows(nodes), badge(nodes)), ([], "0"))

        # Escape clears and closes it. Nothing had the focus on the todo list: the search's
        # button takes it.
        self.desktop.key("Escape")
        nodes = self.wait_rows(EVERY, "4")
        self.assertEqual(find(nodes, "entry", "搜索已完成"), [])
        self.wait_focus(("push button", "搜索已完成"))

    def test_search_by_its_button(self):
        self.desktop.key("Tab")
        self.wait_focus(("push button", "查看已完成历史"))
        self.desktop.key("space")
        nodes = self.wait_page(lambda n: find(n, "push button", "搜索已完成"), "the search button")
        x, y, width, height = find(nodes, "push button", "搜索已完成")[0]["extents"]
        self.desktop.click(x + width // 2, y + height // 2)
        self.wait_focus(("entry", "搜索已完成"))
        self.desktop.type_text("备份")
        self.wait_rows([EVERY[2]], "1")
        self.desktop.key("Escape")
        self.wait_rows(EVERY, "4")

    def test_escape_gives_the_focus_back_to_a_row_the_search_hid(self):
        self.desktop.key("Tab")
        self.wait_focus(("push button", "查看已完成历史"))
        self.desktop.key("space")
        # Past the window's buttons, the chips and the first section's clear button.
        for _ in range(8):
            self.desktop.key("Tab")
        self.wait_focus(("check box", EVERY[0][0]))
        self.desktop.key("Down", "Down", "Down")
        self.wait_focus(("check box", "买牛奶"))
        self.desktop.key("ctrl+f")
        self.wait_focus(("entry", "搜索已完成"))
        self.desktop.type_text("周报")
        self.wait_rows([EVERY[0], EVERY[1]], "2")
        self.desktop.key("Escape")
        self.wait_rows(EVERY, "4")
        self.wait_focus(("check box", "买牛奶"))


if __name__ == "__main__":
    unittest.main()
