"""The Debian package `make package` leaves in build/: what it holds, with which modes, and that
Debian's and the desktop's own checkers accept it."""

import gzip
import os
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from built_package import ROOT, project_version, the_package

ICON_SIZES = ("16x16", "24x24", "32x32", "48x48", "64x64", "256x256")
# Path in the package -> mode as dpkg-deb lists it. Everything else must be a directory on the
# way to one of these.
FILES = {
    "usr/bin/quillet": "-rwxr-xr-x",
    "usr/share/applications/quillet.desktop": "-rw-r--r--",
    "usr/share/metainfo/com.quillhaus.app.metainfo.xml": "-rw-r--r--",
    "usr/share/man/man1/quillet.1.gz": "-rw-r--r--",
    "usr/share/doc/quillet/copyright": "-rw-r--r--",
    "usr/share/doc/quillet/changelog.gz": "-rw-r--r--",
    "usr/share/icons/hicolor/scalable/apps/quillet.svg": "-rw-r--r--",
    **{f"usr/share/icons/hicolor/{size}/apps/quillet.png": "-rw-r--r--" for size in ICON_SIZES},
}


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


class PackageContents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = the_package()
        cls.tree = tempfile.TemporaryDirectory(prefix="quillet-deb-")
        cls.root = Path(cls.tree.name)
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tree.cleanup()

    def field(self, name):
        return run(["dpkg-deb", "-f", str(self.deb), name]).stdout.strip()

    def test_files_and_modes(self):
        listing = run(["dpkg-deb", "-c", str(self.deb)], check=True).stdout.splitlines()
        entries = {}
        for line in listing:
            mode, owner, _size, _day, _time, path = line.split(None, 5)
            entries[path.removeprefix("./").rstrip("/")] = (mode, owner)
        files = {p: m for p, (m, _) in entries.items() if not m.startswith("d")}
        self.assertEqual(files, FILES)
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")
                    self.assertTrue(any(f.startswith(path + "/") for f in FILES),
                                    "an empty directory")
        self.assertEqual(self.deb.name, f"quillet_{project_version()}_{self.field('Architecture')}.deb")

    def test_one_version_everywhere(self):
        version = project_version()
        self.assertEqual(self.field("Package"), "quillet")
        self.assertEqual(self.field("Version"), version)
        # The packaged program answers without a display, and with the same version.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        answer = run([str(self.root / "usr/bin/quillet"), "--version"], env=env)
        self.assertEqual((answer.returncode, answer.stdout), (0, f"quillet {version}\n"))
        metainfo = (self.root / "usr/share/metainfo/com.quillhaus.app.metainfo.xml").read_text()
        self.assertEqual(re.findall(r'<release version="([^"]+)"', metainfo)[:1], [version])
        manual = gzip.decompress((self.root / "usr/share/man/man1/quillet.1.gz").read_bytes())
        self.assertIn(f'"quillet {version}"', manual.decode())
        changelog = gzip.decompress((self.root / "usr/share/doc/quillet/changelog.gz").read_bytes())
        self.assertTrue(changelog.decode().startswith(f"quillet ({version}) "))

    def test_dependencies_come_from_the_binary_plus_the_pages_fonts(self):
        depends = [d.split()[0] for d in self.field("Depends").split(", ")]
        for needed in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libsqlite3-0", "libc6",
                       "fonts-wqy-microhei", "fonts-dejavu-core", "fonts-noto-color-emoji"):
            self.assertIn(needed, depends)
        # The fonts the set-up installs for the page are the fonts the package asks for.
        setup = (ROOT / "scripts/setup.sh").read_text()
        for font in re.findall(r"\bfonts-[\w.-]+", setup):
            self.assertIn(font, depends)

    def test_the_program_is_stripped_and_holds_no_path_of_the_build(self):
        binary = (self.root / "usr/bin/quillet").read_bytes()
        self.assertNotIn(str(ROOT).encode(), binary)
        self.assertNotIn("not stripped", run(["file", str(self.root / "usr/bin/quillet")]).stdout)

    def test_the_program_carries_the_distributions_hardening(self):
        program = str(self.root / "usr/bin/quillet")

        def readelf(*options):
            return run(["readelf", "--wide", *options, program], check=True).stdout

        self.assertRegex(readelf("--file-header"), r"Type:\s+DYN\b", "not position-independent")
        self.assertRegex(readelf("--segments"), r"(?m)^\s*GNU_RELRO\s", "no read-only relocations")
        dynamic = readelf("--dynamic")
        self.assertTrue(re.search(r"\(BIND_NOW\)", dynamic)
                        or re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic),
                        "symbols are bound lazily:\n" + dynamic)
        imported = set(re.findall(r"\bUND\s+(\w+)", readelf("--dyn-syms")))
        self.assertIn("__stack_chk_fail", imported, "no stack protector")
        fortified = {name for name in imported if name.endswith("_chk")} - {"__stack_chk_fail"}
        self.assertTrue(fortified, "no checked buffer function: not built with FORTIFY")

    def test_desktop_entry_is_valid(self):
        result = run(["desktop-file-validate",
                      str(self.root / "usr/share/applications/quillet.desktop")])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_metainfo_is_valid_alone_and_with_the_installed_tree(self):
        for argv in (["validate", "--no-net", "--pedantic",
                      str(self.root / "usr/share/metainfo/com.quillhaus.app.metainfo.xml")],
                     ["validate-tree", "--no-net", str(self.root)]):
            with self.subTest(argv=argv[0]):
                result = run(["appstreamcli", *argv])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_copyright_is_machine_readable(self):
        text = (self.root / "usr/share/doc/quillet/copyright").read_text()
        self.assertTrue(text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: 2026 The Quillet developers\nLicense: Expat\n", text)
        # The licence text is the project's own LICENSE, in the format's indented form.
        licence = (ROOT / "LICENSE").read_text().split("\n\n", 2)[2]
        indented = "\n".join(" " + (line or ".") for line in licence.rstrip("\n").split("\n"))
        self.assertIn("License: Expat\n" + indented + "\n", text)

    def test_lintian_finds_nothing(self):
        # Informational tags too: that is where it reports a binary's missing hardening.
        result = run(["lintian", "--pedantic", "--display-info",
                      "--fail-on", "error,warning,info,pedantic", str(self.deb)])
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
