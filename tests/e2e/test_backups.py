"""Backups on the real program: --backups, --backup-now and --restore on a fresh data folder
without a display, and the running program's own backup at start and at quit."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from rig import BINARY, BRIDGE_HARNESS, Desktop, read_rows, wait_until
from test_tray import LABELS, MENU_PATH, Watcher, bus

DATA = "com.quillhaus.app"


def make_database(env):
    """The program's database as its first start leaves it, made by the real bridge."""
    request = {"id": 1, "op": "load", "args": {"db": "sqlite:todo.db"}}
    result = subprocess.run([str(BRIDGE_HARNESS)], env=env, capture_output=True, text=True,
                            timeout=30, input=json.dumps(request) + "\n")
    assert '"ok":true' in result.stdout, result.stdout + result.stderr
    return Path(env["XDG_DATA_HOME"]) / DATA / "todo.db"


def add_tasks(db_file, *contents, done=0):
    db = sqlite3.connect(db_file)
    try:
        db.executemany("INSERT INTO tasks (content, done, due_date) VALUES (?, ?, '2026-12-13')",
                       [(c, done) for c in contents])
        db.commit()
    finally:
        db.close()


def tasks(db_file):
    return [row[0] for row in read_rows(db_file, "SELECT content FROM tasks ORDER BY id")]


class CommandLine(unittest.TestCase):
    """No display and no session bus: these need neither."""

    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="quillet-backups-"))
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k in ("PATH", "LANG", "LC_ALL", "TZ", "USER")}
        self.env.update(HOME=str(self.home), XDG_DATA_HOME=str(self.home / "data"))
        self.data = self.home / "data" / DATA

    def quillet(self, *argv):
        return subprocess.run([str(BINARY), *argv], env=self.env, capture_output=True,
                              text=True, timeout=60)

    def test_back_up_list_and_restore_the_latest(self):
        listed = self.quillet("--backups")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout, f"No backups yet in {self.data / 'backups'}\n")
        nothing = self.quillet("--backup-now")
        self.assertEqual(nothing.returncode, 1)
        self.assertIn("there are no tasks to back up yet", nothing.stderr)
        self.assertFalse(self.data.exists(), "a backup must never make the database")

        live = make_database(self.env)
        add_tasks(live, "买牛奶", "写周报")
        made = self.quillet("--backup-now")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertTrue(made.stdout.startswith("Backed up 2 tasks (2 open), 0 groups to "),
                        made.stdout)
        again = self.quillet("--backup-now")
        self.assertTrue(again.stdout.startswith("Nothing changed since the last backup"))

        listed = self.quillet("--backups")
        lines = listed.stdout.splitlines()
        self.assertEqual(len(lines), 1, listed.stdout)
        self.assertRegex(lines[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d +\d+ KiB  2 tasks \(2 open\), "
                                   r"0 groups  .*/backups/todo-\d{8}-\d{6}\.db$")

        add_tasks(live, "later")
        restored = self.quillet("--restore", "latest")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        self.assertEqual(tasks(live), ["买牛奶", "写周报"])
        aside = [p.name for p in self.data.iterdir() if ".before-restore-" in p.name]
        self.assertEqual(len(aside), 1, aside)
        self.assertEqual(tasks(self.data / aside[0]), ["买牛奶", "写周报", "later"])
        self.assertIn(str(self.data / aside[0]), restored.stdout)

    def test_restore_is_refused_while_the_database_is_open_elsewhere(self):
        live = make_database(self.env)
        add_tasks(live, "a")
        self.assertEqual(self.quillet("--backup-now").returncode, 0)
        add_tasks(live, "b")
        # Another process with the database open, as the running program has it.
        holder = subprocess.Popen(
            [sys.executable, "-c",
             "import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); "
             "db.execute('SELECT count(*) FROM tasks').fetchall(); print('open', flush=True); "
             "sys.stdin.read()", str(live)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait, timeout=10)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), "open\n")
        before = live.read_bytes()
        refused = self.quillet("--restore", "latest")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("the program is running", refused.stderr)
        self.assertIn("Nothing was changed", refused.stderr)
        self.assertEqual(live.read_bytes(), before)
        self.assertEqual(tasks(live), ["a", "b"])
        holder.stdin.close()
        holder.wait(timeout=10)
        holder.stdout.close()
        self.assertEqual(self.quillet("--restore", "latest").returncode, 0)
        self.assertEqual(tasks(live), ["a"])

    def test_mistakes_are_usage_errors_and_change_nothing(self):
        live = make_database(self.env)
        add_tasks(live, "a")
        (self.home / "notes.txt").write_text("- buy milk\n")
        before = live.read_bytes()
        for argv, message in ((["--restore"], "option '--restore' needs a value"),
                              (["--restore", str(self.home / "notes.txt")],
                               "is not a backup that can be restored"),
                              (["--restore", str(self.home / "missing.db")],
                               "is not a backup that can be restored: not a file"),
                              (["--backups=all"], "option '--backups' takes no value"),
                              (["--backups", "--backup-now"], "only one of")):
            with self.subTest(argv=argv):
                result = self.quillet(*argv)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr.startswith("quillet: "), result.stderr)
                self.assertIn(message, result.stderr)
                self.assertRegex(result.stderr, "quillet --(help|backups)")
                self.assertEqual(live.read_bytes(), before)
        self.assertFalse((self.data / "backups").exists())


class RunningProgram(unittest.TestCase):
    """The program backs up on its own: at start, and at quit when something changed."""

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.watcher = Watcher(self.desktop)
        self.addCleanup(lambda: self.watcher.stop())
        self.live = self.desktop.create_database(
            "INSERT INTO tasks (content, due_date) VALUES ('at start', '2026-12-13');")
        self.backups = self.live.parent / "backups"

    def backup_files(self):
        return sorted(self.backups.glob("todo-*.db")) if self.backups.exists() else []

    def test_a_backup_at_start_and_one_at_quit(self):
        program = self.desktop.start_program()
        name = self.watcher.wait("registered")["service"]
        first = wait_until(lambda: self.backup_files(), what="the start's backup")
        self.assertEqual(tasks(first[0]), ["at start"])

        refused = subprocess.run([str(BINARY), "--restore", "latest"], env=self.desktop.env,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("the program is running", refused.stderr)

        add_tasks(self.live, "before quit")
        # Backups are named to the second: the quit's must not share the start's name.
        wait_until(lambda: Path(first[0]).name < "todo-" + self._now_stamp() + ".db",
                   what="the next second")
        root = bus(self.desktop, "layout", name, MENU_PATH)
        quit_id = next(c[0] for c in root[2] if c[1].get("label") == LABELS["quit"])
        bus(self.desktop, "clicked", name, MENU_PATH, quit_id)
        self.assertEqual(program.wait(timeout=60), 0, self.desktop.program_stderr())
        files = self.backup_files()
        self.assertEqual(len(files), 2, files)
        self.assertEqual(tasks(files[-1]), ["at start", "before quit"])
        self.assertNotIn("backup", self.desktop.program_stderr())

    @staticmethod
    def _now_stamp():
        return time.strftime("%Y%m%d-%H%M%S")


if __name__ == "__main__":
    unittest.main()
