"""A window that lies beneath everything else and writes down every click it receives.

Run with the system Python (it needs gi with GTK 3). It covers the given rectangle, kept below
the other windows by the window manager, and appends one line per button press to the log file:
"press X Y BUTTON" in root coordinates. The line "ready" is written once the window is on screen.

usage: click_catcher.py LOG X Y WIDTH HEIGHT
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main(argv):
    log_path, x, y, width, height = argv[1], *map(int, argv[2:6])
    log = open(log_path, "a", buffering=1, encoding="utf-8")

    window = Gtk.Window(title="click catcher")
    window.set_decorated(False)
    window.set_keep_below(True)
    window.set_skip_taskbar_hint(True)
    window.move(x, y)
    window.set_default_size(width, height)
    window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)

    def pressed(_widget, event):
        log.write(f"press {int(event.x_root)} {int(event.y_root)} {event.button}\n")
        return True

    def mapped(_widget, _event):
        log.write("ready\n")
        return False

    window.connect("button-press-event", pressed)
    window.connect("map-event", mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv)
