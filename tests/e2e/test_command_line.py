"""The program's command line, answered before any display is touched."""

import os
import subprocess
import sys
import unittest

from rig import BINARY, ROOT

sys.path.insert(0, str(ROOT / "tests" / "package"))
from built_package import project_version  # noqa: E402


def run(argv, stdout=subprocess.PIPE):
    # No display of any kind: an option answered after the toolkit started would fail here.
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    return subprocess.run([str(BINARY), *argv], env=env, stdout=stdout, stderr=subprocess.PIPE,
                          text=True, timeout=30)


class CommandLine(unittest.TestCase):
    def test_without_a_display_the_widget_itself_does_not_start(self):
        # What the answers below would run into if they came later.
        result = run([])
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("quillet:", result.stderr)

    def test_version_and_help_answer_on_standard_output(self):
        for argv, first_line in ((["--version"], f"quillet {project_version()}"),
                                 (["--help"], "Usage: quillet [--help | --version]"),
                                 (["-h"], "Usage: quillet [--help | --version]")):
            with self.subTest(argv=argv):
                result = run(argv)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout.splitlines()[0], first_line)

    def test_a_mistake_is_a_usage_error_on_standard_error(self):
        for argv, message in ((["--bogus"], "unknown option '--bogus'"),
                              (["--version", "notes.txt"], "unexpected argument 'notes.txt'"),
                              (["--help=me"], "option '--help' takes no value")):
            with self.subTest(argv=argv):
                result = run(argv)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith("quillet: " + message), result.stderr)
                self.assertIn("quillet --help", result.stderr)

    def test_an_answer_that_cannot_be_written_is_not_a_success(self):
        with open("/dev/full", "w") as full:
            result = run(["--version"], stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write to standard output", result.stderr)


if __name__ == "__main__":
    unittest.main()
