"""The database bridge through build/bridge-harness, as the page's store tests will use it."""

import json
import os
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
    def __init__(self, data_home):
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "HOME")}
        env["XDG_DATA_HOME"] = str(data_home)
        self.proc = subprocess.Popen([str(HARNESS)], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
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
        self.assertEqual(count["value"], [{"n": 1}])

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


if __name__ == "__main__":
    unittest.main()
