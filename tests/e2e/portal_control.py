"""The stand-in desktop portal (portal_stand_in.py) as the tests drive it: started on a desktop's
session bus, and its control methods called over that bus."""

import json
import subprocess
from pathlib import Path

from rig import RigError

STAND_IN = Path(__file__).resolve().parent / "portal_stand_in.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with GObject's introspection bindings


def start_portal(desktop, *flags):
    """The stand-in on `desktop`'s bus, once it owns the portal's name."""
    portal = desktop.spawn([SYSTEM_PYTHON, str(STAND_IN), *flags], stdout=subprocess.PIPE,
                           text=True)
    said = portal.stdout.readline().strip()
    if said != "ready":
        raise RigError(f"the stand-in portal did not start: {said!r}")
    return portal


def portal_control(desktop, method, *args):
    """A control method of the stand-in; its JSON answer, if it gives one."""
    out = desktop.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                       "--object-path", "/org/freedesktop/portal/desktop", "--method",
                       "org.quillet.test.PortalStandIn." + method, *args]).strip()
    if out == "()":
        return None
    return json.loads(out[2:-3].encode().decode("unicode_escape"))
