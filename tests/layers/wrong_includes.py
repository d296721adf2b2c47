"""Compiles one-line files as if they were sources of a folder's library, with that library's own
compile command from the build, and checks which includes the layers let through."""

import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = os.environ.get("QUILLET_BUILD_DIR", "build")

# (a source of this folder, what it includes, whether that must compile)
CASES = [
    ("store", '"base/outcome.h"', True),
    ("store", '"platform/user_dirs.h"', True),
    ("store", '"ipc/host_router.h"', False),
    ("store", '"commands/host_actions.h"', False),
    ("store", '"app/application.h"', False),
    ("store", '"backup/take_backup.h"', False),
    ("store", "<gtk/gtk.h>", False),
    ("pin", '"platform/pointer_probe.h"', True),
    ("pin", '"store/database_bridge.h"', False),
    ("pin", '"commands/window_events.h"', False),
    ("commands", '"pin/pin_state.h"', True),
    ("commands", '"ipc/event_hub.h"', False),
    ("commands", '"tray/tray_menu.h"', False),
    ("commands", '"platform/linux/window/gtk_shell.h"', False),
    ("ipc", '"commands/host_actions.h"', True),
    ("ipc", '"app/shell_config.h"', False),
    ("backup", '"store/sqlite_connection.h"', True),
    ("backup", '"cli/command_line.h"', False),
    ("platform/linux/window", '"platform/window_layer.h"', True),
    ("platform/linux/window", "<gtk/gtk.h>", True),
    ("platform/linux/window", '"commands/host_actions.h"', False),
    ("platform/linux/window", '"store/database_bridge.h"', False),
    ("platform/linux/window", '"pin/pin_state.h"', False),
    ("platform/linux/window", '"app/application.h"', False),
    ("app", '"ipc/host_router.h"', True),
    ("app", '"platform/linux/window/gtk_shell.h"', False),
    ("app", "<gtk/gtk.h>", False),
]


def compile_commands():
    with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as file:
        return json.load(file)


def command_for(folder, commands):
    """The compile command of the first source directly in src/<folder>, made to check `source`."""
    marker = os.sep + os.path.join("src", folder) + os.sep
    for entry in commands:
        path = entry["file"]
        if marker in path and os.sep not in path.split(marker, 1)[1]:
            return entry
    raise AssertionError(f"no source of src/{folder} in the build's compile commands")


def compiles(entry, include):
    arguments = shlex.split(entry["command"])
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "probe.cpp")
        with open(source, "w", encoding="utf-8") as file:
            file.write(f"#include {include}\n")
        checked = []
        skip = False
        for argument in arguments:
            if skip:
                skip = False
                continue
            if argument in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if argument in ("-c", "-MD", "-MMD") or argument == entry["file"]:
                continue
            checked.append(argument)
        result = subprocess.run(checked + ["-fsyntax-only", source], cwd=entry["directory"],
                                capture_output=True, text=True, check=False)
    return result.returncode == 0, result.stderr


class WrongIncludes(unittest.TestCase):
    def test_each_folder_sees_only_the_folders_it_links(self):
        commands = compile_commands()
        for folder, include, allowed in CASES:
            with self.subTest(folder=folder, include=include):
                ok, errors = compiles(command_for(folder, commands), include)
                if allowed:
                    self.assertTrue(ok, errors)
                else:
                    self.assertFalse(ok, f"src/{folder} may include {include}")
                    # Refused for not being found, not for some other fault of the probe.
                    self.assertIn("No such file or directory", errors)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        BUILD_DIR = sys.argv.pop(1)
    unittest.main()
