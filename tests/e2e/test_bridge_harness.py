"""The database bridge through build/bridge-harness, as the page's store tests will use it."""

import json
import os
import resource
import select
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

from rig import ROOT

HARNESS = ROOT / "build" / "bridge-harness"
DB = "sqlite:todo.db"


class Harness:
    def __init__(self, data_home, max_files=None):
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "HOME")}
        env["XDG_DATA_HOME"] = str(data_home)

        def limit_files():
            resource.setrlimit(resource.RLIMIT_NOFILE, (max_files, max_files))

        self.proc = subprocess.Popen([str(HARNESS)], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=limit_files if max_files else None)
        self._buffer = b""

    def send_raw(self, text):
        self.send_bytes(text.encode())

    def send_bytes(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, *requests):
        self.send_raw("".join(json.dumps(r) + "\n" for r in requests))

    def reply(self, timeout=10):
        while b"\n" not in self._buffer:
            ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
            if not ready:
                raise AssertionError("no reply from the harness")
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError("the harness ended: " + self.proc.stderr.read().decode())
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)

    def replies(self, count):
        return {r["id"]: r for r in (self.reply() for _ in range(count))}

    def call(self, op, args, id_=1):
        self.send({"id": id_, "op": op, "args": args})
        return self.reply()

    def descriptors(self):
        return len(os.listdir(f"/proc/{self.proc.pid}/fd"))

    def finish(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=10)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except (BrokenPipeError, OSError):
                pass


class BridgeHarness(unittest.TestCase):
    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="quillet-harness-"))
        self.addCleanup(shutil.rmtree, self.home, True)
        self.harness = Harness(self.home)
        self.addCleanup(self.harness.kill)

    def db_file(self):
        return self.home / "com.quillhaus.app" / "todo.db"

    def test_a_session_from_load_to_close(self):
        h = self.harness
        self.assertEqual(h.call("load", {"db": DB}), {"id": 1, "ok": True, "value": DB})
        insert = h.call("execute", {"db": DB, "query": "INSERT INTO task_groups (name) VALUES ($1)",
                                    "values": ["工作"]})
        self.assertEqual(insert["value"], [1, 1])
        rows = h.call("select", {"db": DB, "query": "SELECT id, name, color, sort FROM task_groups",
                                 "values": []})
        self.assertEqual(rows["value"], [{"id": 1, "name": "工作", "color": "#4c6ef5", "sort": 0}])
        self.assertEqual(h.call("close", {})["value"], True)
        self.assertEqual(h.finish(), 0)

    def test_malformed_requests_get_an_error_and_the_harness_goes_on(self):
        h = self.harness
        h.send_raw("not json\n[1, 2]\n")
        for expected in ("malformed request: malformed JSON",
                         "malformed request: expected a JSON object"):
            self.assertEqual(h.reply(), {"id": None, "ok": False, "error": expected})
        cases = [
            ({"id": 2}, 'malformed request: "op" must be a string'),
            ({"id": 3, "op": 5}, 'malformed request: "op" must be a string'),
            ({"id": 4, "op": "drop"}, "unknown operation: drop"),
            ({"id": 5, "op": "load"}, 'load: missing argument "db"'),
            ({"id": 6, "op": "load", "args": {"db": 7}}, 'load: argument "db" must be a string'),
            ({"id": 7, "op": "select", "args": "x"}, "select: arguments must be an object"),
            ({"id": 8, "op": "execute", "args": {"db": DB, "query": "SELECT 1", "values": []}},
             "database sqlite:todo.db not loaded"),
        ]
        h.send(*(request for request, _ in cases))
        got = h.replies(len(cases))
        for request, error in cases:
            self.assertEqual(got[request["id"]], {"id": request["id"], "ok": False, "error": error})
        self.assertTrue(h.call("load", {"db": DB}, id_="after")["ok"])
        self.assertEqual(h.finish(), 0)

    def test_deep_nesting_is_refused_and_the_harness_goes_on(self):
        h = self.harness
        too_deep = "malformed request: malformed JSON: nested deeper than 64 levels"
        for depth in (65000, 1000000):
            nested = "[" * depth + "]" * depth
            h.send_raw(nested + "\n")
            self.assertEqual(h.reply(), {"id": None, "ok": False, "error": too_deep})
            h.send_raw('{"id": 1, "op": "load", "args": ' + nested + "}\n")
            self.assertEqual(h.reply(), {"id": None, "ok": False, "error": too_deep})
        self.assertTrue(h.call("load", {"db": DB}, id_="after")["ok"])
        self.assertEqual(h.finish(), 0)

    def test_a_nul_byte_makes_the_whole_line_malformed(self):
        h = self.harness
        load = json.dumps({"id": 1, "op": "load", "args": {"db": DB}}).encode()
        h.send_bytes(load + b"\0 and more\n")
        self.assertEqual(h.reply(), {"id": None, "ok": False,
                                     "error": "malformed request: malformed JSON: a NUL byte in the text"})
        self.assertEqual(h.finish(), 0)
        self.assertFalse(self.db_file().exists())

    def test_statements_cannot_reach_memory_or_other_files(self):
        h = self.harness
        self.assertTrue(h.call("load", {"db": DB})["ok"])
        # A tokenizer registered at an address of the caller's choosing, then used.
        hijack = h.call("select", {"db": DB, "query": "SELECT fts3_tokenizer('simple', $1) AS p",
                                   "values": ["AAAAAAAA"]})
        self.assertEqual(hijack["error"], "error returned from database: (code: 1) not authorized "
                                          "to use function: fts3_tokenizer")
        for query in ("CREATE VIRTUAL TABLE v USING fts3(x, tokenize=simple)",
                      "INSERT INTO v VALUES ('some words')"):
            self.assertTrue(h.call("execute", {"db": DB, "query": query, "values": []})["ok"], query)
        copy = self.home / "copy.db"
        for query in (f"VACUUM INTO '{copy}'", f"ATTACH DATABASE '{copy}' AS c"):
            reply = h.call("execute", {"db": DB, "query": query, "values": []})
            self.assertFalse(reply["ok"], query)
            self.assertIn("(code: 23)", reply["error"])
        self.assertFalse(copy.exists())
        self.assertEqual(h.finish(), 0)

    def test_two_loads_at_the_same_moment_migrate_once(self):
        h = self.harness
        h.send({"id": 1, "op": "load", "args": {"db": DB}},
               {"id": 2, "op": "load", "args": {"db": DB}})
        replies = h.replies(2)
        self.assertTrue(replies[1]["ok"] and replies[2]["ok"], replies)
        count = h.call("select", {"db": DB, "query": "SELECT count(*) AS n FROM _schema_migrations",
                                  "values": []})
        self.assertEqual(count["value"], [{"n": 2}])

    def test_unusable_data_folder_is_a_clear_error(self):
        h = Harness("/proc/self")
        self.addCleanup(h.kill)
        self.assertEqual(h.call("load", {"db": DB}),
                         {"id": 1, "ok": False, "error": "Couldn't create app config dir"})
        self.assertEqual(h.finish(), 0)

    def test_killed_while_inserting_keeps_every_acknowledged_insert(self):
        h = self.harness
        self.assertTrue(h.call("load", {"db": DB})["ok"])
        total = 5000

        def stream():
            try:
                for i in range(total):
                    h.send({"id": i, "op": "execute",
                            "args": {"db": DB, "query": "INSERT INTO tasks (content, due_date) "
                                     "VALUES ($1, '2026-12-12')", "values": [f"task {i}"]}})
            except (BrokenPipeError, ValueError):
                pass  # the harness was killed

        writer = threading.Thread(target=stream)
        writer.start()
        acknowledged = []
        while len(acknowledged) < 300:
            reply = h.reply()
            self.assertTrue(reply["ok"], reply)
            acknowledged.append(reply["id"])
        h.proc.send_signal(signal.SIGKILL)
        h.proc.wait()
        writer.join()

        with sqlite3.connect(self.db_file()) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            stored = {row[0] for row in db.execute("SELECT content FROM tasks")}
        missing = [i for i in acknowledged if f"task {i}" not in stored]
        self.assertEqual(missing, [])
        self.assertLess(len(stored), total, "the kill should land mid-stream")

    def test_many_database_names_leave_the_page_s_own_database_working(self):
        # The usual limit on open files: a database kept open per name would use it up.
        h = Harness(self.home, max_files=1024)
        self.addCleanup(h.kill)
        self.assertTrue(h.call("load", {"db": DB})["ok"])
        names = 600
        h.send(*({"id": i, "op": "load", "args": {"db": f"sqlite:n{i}.db"}} for i in range(names)))
        failed = [r for r in h.replies(names).values() if not r["ok"]]
        self.assertEqual(failed, [])
        self.assertLess(h.descriptors(), 100)
        # A second load and statements at once need connections, hence descriptors, of their own.
        writes = [{"id": i, "op": "execute", "args": {
            "db": DB, "query": "INSERT INTO settings (key) VALUES ($1)", "values": [str(i)]}}
            for i in range(4)]
        h.send({"id": "load", "op": "load", "args": {"db": DB}}, *writes)
        replies = h.replies(5)
        self.assertTrue(all(r["ok"] for r in replies.values()), replies)
        # A recent name closed for the bound opens again; the earliest ones must be loaded again.
        recent = h.call("select", {"db": "sqlite:n590.db", "query": "SELECT 1 AS one", "values": []})
        self.assertEqual(recent["value"], [{"one": 1}])
        earliest = h.call("select", {"db": "sqlite:n0.db", "query": "SELECT 1", "values": []})
        self.assertEqual(earliest["error"], "database sqlite:n0.db not loaded")
        self.assertEqual(h.finish(), 0)

    def _load_with_a_row(self):
        h = self.harness
        self.assertTrue(h.call("load", {"db": DB})["ok"])
        self.assertTrue(h.call("execute", self._insert("before"))["ok"])

    @staticmethod
    def _insert(key):
        return {"db": DB, "query": "INSERT INTO settings (key) VALUES ($1)", "values": [key]}

    def _assert_refused_then_loaded_again(self):
        h = self.harness
        refused = h.call("execute", self._insert("lost"))
        self.assertFalse(refused["ok"])
        self.assertEqual(refused["error"], "the file of database sqlite:todo.db was deleted or "
                         "replaced while open; this change was not saved (changes saved before it "
                         "went with the old file); load it again to start a new file")
        self.assertTrue(h.call("load", {"db": DB})["ok"])
        tasks = h.call("select", {"db": DB, "query": "SELECT count(*) AS n FROM tasks", "values": []})
        self.assertEqual(tasks["value"], [{"n": 0}])
        self.assertTrue(h.call("execute", self._insert("after"))["ok"])
        self.assertEqual(h.finish(), 0)

    def _remove_database_files(self):
        for suffix in ("", "-wal", "-shm"):
            Path(f"{self.db_file()}{suffix}").unlink(missing_ok=True)

    def test_a_deleted_database_file_takes_no_write_until_loaded_again(self):
        self._load_with_a_row()
        self._remove_database_files()
        self._assert_refused_then_loaded_again()
        with sqlite3.connect(self.db_file()) as db:
            self.assertEqual(db.execute("SELECT key FROM settings").fetchall(), [("after",)])

    def test_a_database_file_replaced_by_another_takes_no_write_until_loaded_again(self):
        self._load_with_a_row()
        incoming = self.db_file().with_name("incoming.db")
        with sqlite3.connect(incoming) as db:
            db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)")
            db.execute("INSERT INTO settings VALUES ('theirs', '1')")
        self._remove_database_files()
        os.rename(incoming, self.db_file())
        self._assert_refused_then_loaded_again()
        with sqlite3.connect(self.db_file()) as db:
            self.assertEqual(db.execute("SELECT key FROM settings ORDER BY key").fetchall(),
                             [("after",), ("theirs",)])


if __name__ == "__main__":
    unittest.main()
