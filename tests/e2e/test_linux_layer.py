"""Runs the GTK/X11 layer's own tests inside a private desktop."""

import subprocess
import unittest

from rig import ROOT, Desktop

PROGRAM = ROOT / "build" / "quillet_x11_tests"


class LinuxLayer(unittest.TestCase):
    def test_gtk_shell_against_a_real_x_server(self):
        with Desktop() as desktop:
            # The deadline only ends a hang: loaded, the suite takes several times its idle run.
            result = subprocess.run([str(PROGRAM)], env=desktop.env, capture_output=True,
                                    text=True, timeout=900)
            self.assertEqual(result.returncode, 0, result.stdout[-6000:] + result.stderr[-3000:])
