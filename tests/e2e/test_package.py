"""The Debian package installed with apt, as a user would: the program runs from /usr/bin with
nothing from the build tree, and a purge leaves nothing of it behind. Needs root, as CI has."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from rig import ROOT, Desktop, wait_until

sys.path.insert(0, str(ROOT / "tests" / "package"))
from built_package import the_package  # noqa: E402
from test_tray import MENU_PATH, Watcher, bus

BOARD = "Quillet"
# The board's count badge, painted by the page once its lists are in.
ACCENT_SOFT = "#eef1fe"
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "quillet"],
                            capture_output=True, text=True).stdout
    return status.endswith(" installed")


def apt(*args):
    result = subprocess.run(["apt-get", "-y", "-q", *args], env=APT_ENV, capture_output=True,
                            text=True, timeout=600)
    if result.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(args)} failed:\n{result.stdout}{result.stderr}")


def install():
    apt("install", "--no-install-recommends", str(the_package()))


def purge():
    if installed():
        apt("purge", "quillet")


def needs_root_and_no_quillet(cls):
    if os.geteuid() != 0:
        raise unittest.SkipTest("installing the package needs root (run as root, as CI does)")
    if installed():
        raise unittest.SkipTest("quillet is installed on this machine; the test would remove it")


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        needs_root_and_no_quillet(cls)
        cls.addClassCleanup(purge)
        install()

    def test_program_answers_from_usr_bin_without_a_display(self):
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "quillet"],
                                 capture_output=True, text=True).stdout
        for argv, out in ((["--version"], f"quillet {version}\n"),
                          (["--help"], "Usage: quillet [--help | --version]\n")):
            with self.subTest(argv=argv):
                result = subprocess.run(["quillet", *argv], env=env, capture_output=True,
                                        text=True, timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(out), result.stdout)
        result = subprocess.run(["quillet", "--nope"], env=env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)

    def test_desktop_entry_exec_and_icon_resolve(self):
        lines = Path("/usr/share/applications/quillet.desktop").read_text().splitlines()
        entry = dict(line.split("=", 1) for line in lines if "=" in line)
        command = subprocess.run(["sh", "-c", f"command -v {entry['Exec'].split()[0]}"],
                                 env={"PATH": "/usr/local/bin:/usr/bin:/bin"},
                                 capture_output=True, text=True).stdout.strip()
        self.assertEqual(command, "/usr/bin/quillet")
        icons = Path("/usr/share/icons/hicolor")
        for size in ("16x16", "32x32", "48x48", "256x256"):
            self.assertTrue((icons / size / "apps" / f"{entry['Icon']}.png").is_file(), size)
        self.assertTrue((icons / "scalable/apps" / f"{entry['Icon']}.svg").is_file())
        # The icon theme's cache, which toolkits look icons up in, was brought up to date.
        cache = subprocess.run(["gtk-update-icon-cache", "--validate", str(icons)],
                               capture_output=True, text=True)
        self.assertEqual(cache.returncode, 0, cache.stderr)

    def test_board_shows_and_start_on_login_names_usr_bin(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        machine = Path(tempfile.mkdtemp(prefix="quillet-xdg-", dir=desktop.home))
        watcher = Watcher(desktop)
        self.addCleanup(watcher.stop)
        # The installed program, with an environment that knows nothing of the build tree.
        desktop.start_program({"XDG_CONFIG_DIRS": str(machine)}, binary="/usr/bin/quillet")
        board = desktop.wait_window(BOARD, only_visible=True, timeout=30)
        wait_until(lambda: desktop.window_colours(board).get(ACCENT_SOFT, 0) > 100, timeout=30,
                   interval=0.2, what="the board to paint")
        name = watcher.wait("registered")["service"]
        root = bus(desktop, "layout", name, MENU_PATH)
        autostart = next(child[0] for child in root[2] if child[1].get("label") == "开机自启")
        bus(desktop, "clicked", name, MENU_PATH, autostart)
        written = wait_until(lambda: [p for p in (machine / "autostart/quillet.desktop",
                                                  desktop.home / "config/autostart/quillet.desktop")
                                      if p.exists()], what="the autostart entry")
        self.assertIn("\nExec=/usr/bin/quillet\n", written[0].read_text())
        self.assertIsNone(desktop.program.poll(), desktop.program_stderr())


class PurgedPackage(unittest.TestCase):
    def test_purge_leaves_nothing_the_package_put_there(self):
        needs_root_and_no_quillet(self)
        self.addCleanup(purge)
        listing = subprocess.run(["dpkg-deb", "-c", str(the_package())], capture_output=True,
                                 text=True, check=True).stdout.splitlines()
        paths = ["/" + line.split(None, 5)[5].removeprefix("./").rstrip("/") for line in listing]
        there_before = {p for p in paths if os.path.lexists(p)}
        install()
        listed = subprocess.run(["dpkg", "-L", "quillet"], capture_output=True, text=True,
                                check=True).stdout.split()
        self.assertLessEqual(set(paths), set(listed) | {"/."})
        self.assertTrue(os.access("/usr/bin/quillet", os.X_OK))
        purge()
        self.assertFalse(installed())
        left = [p for p in listed if p not in there_before and os.path.lexists(p)]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists("/usr/share/doc/quillet"))


if __name__ == "__main__":
    unittest.main()
