"""Round trip of a call that does nothing, page to host to page, in the real web view: 1000
calls timed in the page with performance.now."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from rig import ROOT, Desktop  # noqa: E402


def main():
    with Desktop() as desktop:
        result = subprocess.run(
            [str(ROOT / "build" / "quillet_x11_tests"), "--gtest_also_run_disabled_tests",
             "--gtest_filter=*DISABLED_RoundTripOfANoOpCall"],
            env=desktop.env, capture_output=True, text=True, timeout=300)
    lines = [line for line in result.stdout.splitlines() if line.startswith("round trip")]
    if result.returncode != 0 or not lines:
        sys.exit("roundtrip: the measurement did not run:\n" + result.stdout[-3000:])
    print(lines[0] + "   (goal: median under 1 ms)")


if __name__ == "__main__":
    main()
