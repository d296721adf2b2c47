#!/usr/bin/python3
"""A stand-in notification area for the tests: owns org.kde.StatusNotifierWatcher on the session
bus, says a host is registered, and writes one JSON line to standard output for each thing that
happens: {"event": "ready"}, {"event": "registered", "service", "sender"}, {"event": "gone",
"name"} when a registered item's name leaves the bus."""

import json
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

items = {}  # the name an item registered under -> its unique sender name


def say(**fields):
    print(json.dumps(fields), flush=True)


def on_call(bus, sender, path, interface, method, args, invocation):
    if method == "RegisterStatusNotifierItem":
        service = args.unpack()[0]
        items[service] = sender
        say(event="registered", service=service, sender=sender)
    invocation.return_value(None)


def on_property(bus, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", sorted(items))
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def on_owner_changed(bus, sender, path, interface, signal, args):
    name, old, new = args.unpack()
    if not new and (name in items or name in items.values()):
        say(event="gone", name=name)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_property, None)
    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE,
                         on_owner_changed)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: say(event="ready"),
                                   lambda *_: (say(event="lost"), loop.quit()))
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
