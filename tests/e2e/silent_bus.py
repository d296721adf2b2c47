#!/usr/bin/python3
"""A session bus that has hung: it listens on the Unix socket given, takes every connection and
then answers nothing. With --hello it first lets each client in as a bus would (authentication and
the reply to Hello) and goes on refusing the two look-ups the toolkit and the web view make
synchronously while a web view is made (GetNameOwner for GTK's file-transfer portal, the
accessibility bus's address for WebKit), so the client holds a working connection on which no
other call is ever answered. Says "ready" on standard output once it listens; ends on SIGTERM."""

import argparse
import os
import socket
import sys
import threading

from gi.repository import Gio, GLib

GUID = "0123456789abcdef0123456789abcdef"


def read_line(conn, pending):
    while b"\r\n" not in pending[0]:
        chunk = conn.recv(4096)
        if not chunk:
            raise EOFError
        pending[0] += chunk
    line, _, pending[0] = pending[0].partition(b"\r\n")
    return line


def let_in(conn, serial_names):
    """The authentication, then a reply to the client's Hello; nothing after that."""
    pending = [b""]
    conn.recv(1)  # the credentials byte
    while True:
        line = read_line(conn, pending)
        if line == b"AUTH":
            conn.sendall(b"REJECTED EXTERNAL\r\n")
        elif line == b"AUTH EXTERNAL":
            conn.sendall(b"DATA\r\n")
        elif line.startswith(b"AUTH EXTERNAL") or line.startswith(b"DATA"):
            conn.sendall(b"OK " + GUID.encode() + b"\r\n")
        elif line.startswith(b"NEGOTIATE_UNIX_FD"):
            conn.sendall(b"AGREE_UNIX_FD\r\n")
        elif line.startswith(b"BEGIN"):
            break
        else:
            conn.sendall(b"ERROR\r\n")
    return pending[0]


def messages(conn, data):
    """The client's messages as they come."""
    while True:
        while len(data) < 16 or len(data) < Gio.DBusMessage.bytes_needed(data[:16]):
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        need = Gio.DBusMessage.bytes_needed(data[:16])
        yield Gio.DBusMessage.new_from_blob(data[:need], Gio.DBusCapabilityFlags.UNIX_FD_PASSING)
        data = data[need:]


def send(conn, reply):
    reply.set_sender("org.freedesktop.DBus")
    conn.sendall(reply.to_blob(Gio.DBusCapabilityFlags.UNIX_FD_PASSING))


def answer_only_look_ups(conn, data, serial_names):
    for message in messages(conn, data):
        member = message.get_member()
        if member == "Hello":
            reply = Gio.DBusMessage.new_method_reply(message)
            reply.set_destination(next(serial_names))
            reply.set_body(GLib.Variant("(s)", (reply.get_destination(),)))
            send(conn, reply)
        elif member == "GetNameOwner":
            send(conn, Gio.DBusMessage.new_method_error_literal(
                message, "org.freedesktop.DBus.Error.NameHasNoOwner", "no owner"))
        elif message.get_destination() == "org.a11y.Bus":
            send(conn, Gio.DBusMessage.new_method_error_literal(
                message, "org.freedesktop.DBus.Error.ServiceUnknown", "no accessibility bus"))


def names():
    n = 0
    while True:
        n += 1
        yield f":1.{n}"


def keep_quiet(conn, hello, serial_names):
    try:
        if hello:
            answer_only_look_ups(conn, let_in(conn, serial_names), serial_names)
        while conn.recv(65536):
            pass
    except (EOFError, OSError):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("--hello", action="store_true")
    args = parser.parse_args()
    if os.path.exists(args.path):
        os.unlink(args.path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.path)
    server.listen(16)
    print("ready", flush=True)
    serial_names = names()
    held = []
    while True:
        conn, _ = server.accept()
        held.append(conn)
        threading.Thread(target=keep_quiet, args=(conn, args.hello, serial_names),
                         daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
