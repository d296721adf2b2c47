"""Runs the widget on a private Xvfb + openbox desktop until its board has painted, saves a
screenshot and ends everything it started."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from rig import Desktop, wait_until  # noqa: E402

# The page paints the board's panel white and its count badge in the soft accent.
PAINTED = ("#ffffff", "#eef1fe")


def main():
    target = Path(sys.argv[1] if len(sys.argv) > 1 else "build/screenshot.png").resolve()
    with Desktop() as desktop:
        program = desktop.start_program()
        board = desktop.wait_window("Quillet", only_visible=True, timeout=30)
        wait_until(lambda: program.poll() is not None
                   or all(desktop.window_colours(board).get(c, 0) > 100 for c in PAINTED),
                   timeout=30, interval=0.2, what="the board to paint")
        if program.poll() is not None:
            sys.stderr.write(desktop.program_stderr())
            sys.exit(f"run: the widget ended with status {program.returncode}")
        desktop.screenshot(target)
    print(f"run: the board has painted; screenshot saved to {target}")


if __name__ == "__main__":
    main()
