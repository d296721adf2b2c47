#!/usr/bin/python3
"""A desktop portal of the tests' own on the session bus named by DBUS_SESSION_BUS_ADDRESS:
global shortcuts with Request and Session objects, the host registry, and a control interface
through which a test presses bound shortcuts, closes the session and reads what was bound.

  --decline        the user declines every bind (Response 1)
  --no-shortcuts   the portal runs but offers no global shortcuts

Prints "ready" once it owns its name; runs until killed.
"""

import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CONTROL = "org.quillet.test.PortalStandIn"

XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.quillet.test.PortalStandIn">
    <method name="Press"><arg type="s" direction="in"/></method>
    <method name="Release"><arg type="s" direction="in"/></method>
    <method name="CloseSession"/>
    <method name="Calls"><arg type="s" direction="out"/></method>
  </interface>
</node>"""
SESSION_XML = """<node><interface name="org.freedesktop.portal.Session">
  <method name="Close"/><signal name="Closed"><arg type="a{sv}"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""


class StandIn:
    def __init__(self, bus, decline, shortcuts):
        self.bus, self.decline = bus, decline
        self.calls = []  # what the program asked, in order, as JSON-ready records
        self.session = None
        self.bound = []
        node = Gio.DBusNodeInfo.new_for_xml(XML)
        for iface in node.interfaces:
            if iface.name == "org.freedesktop.portal.GlobalShortcuts" and not shortcuts:
                continue
            bus.register_object(PATH, iface, self.on_call, self.on_property, None)
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def on_property(self, bus, sender, path, iface, prop):
        return GLib.Variant("u", 1)

    def request_path(self, sender, options):
        token = options.get("handle_token", "t")
        return f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"

    def respond(self, path, code, results):
        def send():
            self.bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                                 GLib.Variant("(ua{sv})", (code, results)))
            return False
        GLib.timeout_add(20, send)

    def on_call(self, bus, sender, path, iface, method, args, invocation):
        args = args.unpack()
        if method == "Register":
            self.calls.append({"method": method, "app_id": args[0]})
            invocation.return_value(None)
        elif method == "CreateSession":
            options = args[0]
            self.calls.append({"method": method})
            request = self.request_path(sender, options)
            token = options.get("session_handle_token", "s")
            self.session = f"{PATH}/session/{sender[1:].replace('.', '_')}/{token}"
            self.session_id = bus.register_object(self.session, self.session_info,
                                                  self.on_session_call, self.on_property, None)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self.respond(request, 0, {"session_handle": GLib.Variant("s", self.session)})
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = args
            self.calls.append({"method": method, "session": session, "parent": parent,
                               "shortcuts": [[sid, dict(props)] for sid, props in shortcuts]})
            request = self.request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if self.decline or session != self.session:
                self.respond(request, 1, {})
                return
            self.bound = [sid for sid, _ in shortcuts]
            given = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                            "trigger_description":
                                GLib.Variant("s", props.get("preferred_trigger", ""))})
                     for sid, props in shortcuts]
            self.respond(request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", given)})
        elif method in ("Press", "Release"):
            member = "Activated" if method == "Press" else "Deactivated"
            bus.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", member,
                            GLib.Variant("(osta{sv})", (self.session or "/", args[0], 1000, {})))
            invocation.return_value(None)
        elif method == "CloseSession":
            self.close_session()
            invocation.return_value(None)
        elif method == "Calls":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.calls),)))

    def on_session_call(self, bus, sender, path, iface, method, args, invocation):
        invocation.return_value(None)
        self.close_session(tell=False)

    def close_session(self, tell=True):
        if self.session is None:
            return
        if tell:
            self.bus.emit_signal(None, self.session, "org.freedesktop.portal.Session", "Closed",
                                 GLib.Variant("(a{sv})", ({},)))
        self.bus.unregister_object(self.session_id)
        self.session = None


def main():
    decline = "--decline" in sys.argv
    shortcuts = "--no-shortcuts" not in sys.argv
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    StandIn(bus, decline, shortcuts)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired,
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
