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

# (a source of ours, what it includes, whether that must compile)
CASES = [
    ("store/query_text.cpp", '"base/outcome.h"', True),
    ("store/query_text.cpp", '"platform/user_dirs.h"', True),
    ("store/query_text.cpp", '"ipc/host_router.h"', False),
    ("store/query_text.cpp", '"commands/host_actions.h"', False),
    ("store/query_text.cpp", '"app/application.h"', False),
    ("store/query_text.cpp", '"backup/take_backup.h"', False),
    ("store/query_text.cpp", '"product/product.h"', False),
    ("store/query_text.cpp", "<gtk/gtk.h>", False),
    ("pin/hover_watcher.cpp", '"platform/pointer_probe.h"', True),
    ("pin/hover_watcher.cpp", '"store/database_bridge.h"', False),
    ("pin/hover_watcher.cpp", '"commands/window_events.h"', False),
    ("commands/window_events.cpp", '"pin/pin_state.h"', True),
    ("commands/window_events.cpp", '"ipc/event_hub.h"', False),
    ("commands/window_events.cpp", '"tray/tray_menu.h"', False),
    ("commands/window_events.cpp", '"platform/linux/linux_platform.h"', False),
    ("tray/tray_menu.cpp", '"product/product.h"', True),
    ("tray/tray_menu.cpp", '"ipc/event_hub.h"', False),
    ("ipc/event_hub.cpp", '"commands/host_actions.h"', True),
    ("ipc/event_hub.cpp", '"app/assembly.h"', False),
    ("backup/take_backup.cpp", '"store/sqlite_connection.h"', True),
    ("backup/take_backup.cpp", '"cli/command_line.h"', False),
    ("product/shell_config.cpp", '"platform/window_config.h"', True),
    ("product/shell_config.cpp", '"store/database_file.h"', False),
    ("platform/linux/window/gdk_screen.cpp", '"platform/window_layer.h"', True),
    ("platform/linux/window/gdk_screen.cpp", "<gtk/gtk.h>", True),
    ("platform/linux/window/gdk_screen.cpp", '"commands/host_actions.h"', False),
    ("platform/linux/window/gdk_screen.cpp", '"store/database_bridge.h"', False),
    ("platform/linux/window/gdk_screen.cpp", '"pin/pin_state.h"', False),
    ("platform/linux/window/gdk_screen.cpp", '"product/product.h"', False),
    ("platform/linux/window/gdk_screen.cpp", '"app/application.h"', False),
    ("app/assembly.cpp", '"ipc/host_router.h"', True),
    ("app/assembly.cpp", '"platform/linux/linux_platform.h"', False),
    ("app/main.cpp", '"platform/linux/linux_platform.h"', True),
    ("app/main.cpp", '"platform/linux/window/gdk_screen.h"', False),
    ("app/main.cpp", '"platform/linux/bus/session_bus_name.h"', False),
    ("app/main.cpp", "<gtk/gtk.h>", False),
    ("app/main.cpp", "<gio/gio.h>", False),
    ("sync/vtodo_read.cpp", '"text/unicode.h"', True),
    ("sync/vtodo_read.cpp", "<libical/ical.h>", True),
    ("sync/vtodo_read.cpp", '"store/sqlite_connection.h"', True),
    ("sync/vtodo_read.cpp", '"ipc/event_hub.h"', False),
    ("sync/vtodo_read.cpp", '"platform/http_client.h"', True),
    ("sync/vtodo_read.cpp", '"platform/linux/net/soup_http_client.h"', False),
    ("sync/vtodo_read.cpp", "<glib.h>", False),
]


def compile_commands():
    with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as file:
        return json.load(file)


def command_for(source, commands):
    """The build's compile command of src/<source>."""
    wanted = os.path.join("src", source)
    for entry in commands:
        if entry["file"].endswith(os.sep + wanted):
            return entry
    raise AssertionError(f"no compile command for src/{source} in the build")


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
    def test_each_source_sees_only_the_folders_its_library_links(self):
        commands = compile_commands()
        for source, include, allowed in CASES:
            with self.subTest(source=source, include=include):
                ok, errors = compiles(command_for(source, commands), include)
                if allowed:
                    self.assertTrue(ok, errors)
                else:
                    self.assertFalse(ok, f"src/{source} may include {include}")
                    # Refused for not being found, not for some other fault of the probe.
                    self.assertIn("No such file or directory", errors)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        BUILD_DIR = sys.argv.pop(1)
    unittest.main()
