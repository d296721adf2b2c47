"""Descriptors and resident memory of build/bridge-harness as a page loads many distinct
database names, and whether todo.db still takes writes afterwards. Another harness binary may be
named as the argument (to compare with an older build)."""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
HARNESS = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "bridge-harness"
CHECKPOINTS = (100, 1000, 5000)
BATCH = 50
DB = "sqlite:todo.db"


class Harness:
    def __init__(self, data_home):
        env = dict(os.environ, XDG_DATA_HOME=str(data_home))
        self.proc = subprocess.Popen([str(HARNESS)], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 0

    def request(self, op, args):
        self.next_id += 1
        self.proc.stdin.write((json.dumps({"id": self.next_id, "op": op, "args": args}) +
                               "\n").encode())
        return self.next_id

    def replies(self, count, timeout=60):
        self.proc.stdin.flush()
        out = []
        while len(out) < count:
            while b"\n" not in self.buffer:
                ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
                if not ready:
                    sys.exit("bridge_names: no reply from the harness")
                chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
                if not chunk:
                    sys.exit("bridge_names: the harness ended")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            out.append(json.loads(line))
        return out

    def call(self, op, args):
        self.request(op, args)
        return self.replies(1)[0]

    def usage(self):
        fds = len(os.listdir(f"/proc/{self.proc.pid}/fd"))
        status = Path(f"/proc/{self.proc.pid}/status").read_text()
        rss_kb = int(next(line.split()[1] for line in status.splitlines()
                          if line.startswith("VmRSS:")))
        return fds, rss_kb

    def finish(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def main():
    if not HARNESS.exists():
        sys.exit("bridge_names: build/bridge-harness is missing; build it first")
    home = Path(tempfile.mkdtemp(prefix="quillet-names-"))
    try:
        h = Harness(home)
        if not h.call("load", {"db": DB})["ok"]:
            sys.exit("bridge_names: todo.db did not load")
        fds, rss = h.usage()
        print(f"{'names':>6} {'descriptors':>12} {'RSS MiB':>9} {'failed loads':>13}")
        print(f"{0:>6} {fds:>12} {rss / 1024:>9.1f} {0:>13}")
        loaded = failed = 0
        for checkpoint in CHECKPOINTS:
            while loaded < checkpoint:
                count = min(BATCH, checkpoint - loaded)
                for i in range(loaded, loaded + count):
                    h.request("load", {"db": f"sqlite:name{i}.db"})
                failed += sum(not r["ok"] for r in h.replies(count))
                loaded += count
            fds, rss = h.usage()
            print(f"{loaded:>6} {fds:>12} {rss / 1024:>9.1f} {failed:>13}")
        write = h.call("execute", {"db": DB, "query": "INSERT INTO settings (key, value) "
                                   "VALUES ('bench', 'x') ON CONFLICT(key) DO NOTHING",
                                   "values": []})
        print("write to todo.db afterwards:", "ok" if write["ok"] else write["error"])
        h.finish()
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
