#!/usr/bin/python3
"""A desktop portal of the tests' own on the session bus named by DBUS_SESSION_BUS_ADDRESS:
global shortcuts with Request and Session objects, the host registry, and a control interface
through which a test presses bound shortcuts, closes the session, answers a held bind and reads
what the program asked for and what it closed.

  --decline        the user declines every bind (Response 1)
  --no-shortcuts   the portal runs but offers no global shortcuts
  --hold           the answer to BindShortcuts waits until the control method AnswerBind, as a
                   dialog waits for the user
  --leave-out ID   the user binds every shortcut but ID (may be given more than once)

Prints "ready" once it owns its name; runs until killed.
"""

import argparse
import json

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
    <method name="AnswerBind"/>
    <method name="Calls"><arg type="s" direction="out"/></method>
    <method name="Closed"><arg type="s" direction="out"/></method>
  </interface>
</node>"""
REQUEST_XML = """<node><interface name="org.freedesktop.portal.Request">
  <method name="Close"/><signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
</interface></node>"""
SESSION_XML = """<node><interface name="org.freedesktop.portal.Session">
  <method name="Close"/><signal name="Closed"><arg type="a{sv}"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""


class StandIn:
    def __init__(self, bus, options):
        self.bus, self.decline, self.hold = bus, options.decline, options.hold
        self.leave_out = set(options.leave_out)
        self.calls = []  # what the program asked, in order, as JSON-ready records
        self.closed = []  # the request and session objects the program closed, in order
        self.requests = {}  # request path -> its registration, until answered or closed
        self.held = None  # a bind's answer waiting for AnswerBind: (path, code, results)
        self.session = None
        self.bound = []
        node = Gio.DBusNodeInfo.new_for_xml(XML)
        for iface in node.interfaces:
            if iface.name == "org.freedesktop.portal.GlobalShortcuts" and not options.shortcuts:
                continue
            bus.register_object(PATH, iface, self.on_call, self.on_property, None)
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
        self.request_info = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]

    def on_property(self, bus, sender, path, iface, prop):
        return GLib.Variant("u", 1)

    def request_path(self, sender, options):
        token = options.get("handle_token", "t")
        path = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        self.requests[path] = self.bus.register_object(path, self.request_info,
                                                       self.on_request_call, None, None)
        return path

    def on_request_call(self, bus, sender, path, iface, method, args, invocation):
        # A held answer stays held: a portal may answer just as the program closes the request.
        self.closed.append({"kind": "request", "path": path})
        self.forget_request(path)
        invocation.return_value(None)

    def forget_request(self, path):
        if path in self.requests:
            self.bus.unregister_object(self.requests.pop(path))

    def send_response(self, path, code, results):
        self.forget_request(path)
        self.bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", (code, results)))

    def respond(self, path, code, results):
        def send():
            self.send_response(path, code, results)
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
                answer = (request, 1, {})
            else:
                given = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                                "trigger_description":
                                    GLib.Variant("s", props.get("preferred_trigger", ""))})
                         for sid, props in shortcuts if sid not in self.leave_out]
                self.bound = [sid for sid, _ in given]
                answer = (request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", given)})
            if self.hold:
                self.held = answer
            else:
                self.respond(*answer)
        elif method in ("Press", "Release"):
            member = "Activated" if method == "Press" else "Deactivated"
            bus.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", member,
                            GLib.Variant("(osta{sv})", (self.session or "/", args[0], 1000, {})))
            invocation.return_value(None)
        elif method == "CloseSession":
            self.close_session()
            invocation.return_value(None)
        elif method == "AnswerBind":
            if self.held is None:
                invocation.return_dbus_error("org.quillet.test.Error", "no bind is held")
                return
            answer, self.held = self.held, None
            self.send_response(*answer)
            invocation.return_value(None)
        elif method == "Calls":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.calls),)))
        elif method == "Closed":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.closed),)))

    def on_session_call(self, bus, sender, path, iface, method, args, invocation):
        self.closed.append({"kind": "session", "path": path})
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
    parser = argparse.ArgumentParser()
    parser.add_argument("--decline", action="store_true")
    parser.add_argument("--no-shortcuts", dest="shortcuts", action="store_false")
    parser.add_argument("--hold", action="store_true")
    parser.add_argument("--leave-out", action="append", default=[], metavar="ID")
    options = parser.parse_args()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    StandIn(bus, options)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired,
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
