#!/usr/bin/python3
"""One call on the session bus for the tests, the answer as JSON on standard output.

  props NAME                 every property of the item at NAME
  call NAME METHOD X Y       one of the item's methods (Activate, ContextMenu, ...)
  layout NAME PATH           the exported menu: [id, properties, [children...]]
  clicked NAME PATH ID       a "clicked" event on the menu entry ID
  has_owner NAME             whether NAME has an owner
"""

import json
import sys

from gi.repository import Gio, GLib

ITEM_PATH, ITEM = "/StatusNotifierItem", "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def call(bus, name, path, interface, method, args, reply):
    result = bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                           Gio.DBusCallFlags.NONE, 30000, None)
    return result.unpack() if result is not None else None


def plain(value):
    if isinstance(value, (bytes, bytearray)):
        return value.hex()
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(v, int) and 0 <= v < 256 for v in value) and len(value) > 64:
            return bytes(value).hex()
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def main(argv):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    what, name = argv[1], argv[2]
    if what == "props":
        out = call(bus, name, ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                   GLib.Variant("(s)", (ITEM,)), "(a{sv})")[0]
    elif what == "call":
        call(bus, name, ITEM_PATH, ITEM, argv[3], GLib.Variant("(ii)", (int(argv[4]), int(argv[5]))),
             "()")
        out = None
    elif what == "layout":
        out = call(bus, name, argv[3], MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                   "(u(ia{sv}av))")[1]
    elif what == "clicked":
        call(bus, name, argv[3], MENU, "Event",
             GLib.Variant("(isvu)", (int(argv[4]), "clicked", GLib.Variant("i", 0), 0)), "()")
        out = None
    elif what == "has_owner":
        out = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]
    else:
        raise SystemExit(f"unknown request {what}")
    print(json.dumps(plain(out)))


if __name__ == "__main__":
    main(sys.argv)
