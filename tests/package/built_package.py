"""The package `make package` leaves in build/, for the checks of its contents and the install."""

import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def the_package():
    found = sorted((ROOT / "build").glob("quillet_*.deb"))
    if len(found) != 1:
        raise AssertionError(f"expected one package in build/ (make package), found {found}")
    return found[0]


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(quillet VERSION (\S+)", text).group(1)
