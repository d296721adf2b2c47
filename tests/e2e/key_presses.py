"""Counts the presses of one key as the X server processes them, through the RECORD extension.

A grab hides a key's events from every client but the grabbing one; the server's own record of
its input does not, and it includes the presses its autorepeat makes while the key is held."""

import ctypes
import threading

from xlib import libx11

_KEY_PRESS = 2
_FROM_SERVER, _START_OF_DATA = 0, 4  # XRecordFromServer, XRecordStartOfData
_ALL_CLIENTS = 3  # XRecordAllClients


class _Range8(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ubyte), ("last", ctypes.c_ubyte)]


class _Range16(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ushort), ("last", ctypes.c_ushort)]


class _ExtRange(ctypes.Structure):
    _fields_ = [("ext_major", _Range8), ("ext_minor", _Range16)]


class _RecordRange(ctypes.Structure):
    _fields_ = [("core_requests", _Range8), ("core_replies", _Range8),
                ("ext_requests", _ExtRange), ("ext_replies", _ExtRange),
                ("delivered_events", _Range8), ("device_events", _Range8),
                ("errors", _Range8), ("client_started", ctypes.c_int),
                ("client_died", ctypes.c_int)]


class _InterceptData(ctypes.Structure):
    _fields_ = [("id_base", ctypes.c_ulong), ("server_time", ctypes.c_ulong),
                ("client_seq", ctypes.c_ulong), ("category", ctypes.c_int),
                ("client_swapped", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("data_len", ctypes.c_ulong)]


_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(_InterceptData))


class KeyPresses:
    """Presses of the key `keysym_name` on `display` from now until `close()`: `count()`."""

    def __init__(self, display, keysym_name):
        self._x = libx11()
        self._tst = ctypes.CDLL("libXtst.so.6")
        tst = self._tst
        tst.XRecordCreateContext.restype = ctypes.c_ulong
        tst.XRecordCreateContext.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_ulong), ctypes.c_int,
                                             ctypes.POINTER(ctypes.POINTER(_RecordRange)),
                                             ctypes.c_int]
        tst.XRecordEnableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong, _CALLBACK,
                                             ctypes.c_void_p]
        tst.XRecordDisableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        tst.XRecordFreeContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        tst.XRecordFreeData.argtypes = [ctypes.POINTER(_InterceptData)]
        self._lock = threading.Lock()
        self._count = 0
        # One connection asks, the other receives: a recording connection takes no requests.
        self._control = self._x.XOpenDisplay(display.encode())
        self._data = self._x.XOpenDisplay(display.encode())
        if not self._control or not self._data:
            self._close_displays()
            raise RuntimeError(f"cannot open display {display}")
        self._code = self._x.XKeysymToKeycode(self._control,
                                              self._x.XStringToKeysym(keysym_name.encode()))
        span = _RecordRange()
        span.device_events.first = span.device_events.last = _KEY_PRESS
        ranges = (ctypes.POINTER(_RecordRange) * 1)(ctypes.pointer(span))
        clients = (ctypes.c_ulong * 1)(_ALL_CLIENTS)
        self._context = tst.XRecordCreateContext(self._control, 0, clients, 1, ranges, 1)
        if not self._context:
            self._close_displays()
            raise RuntimeError("the X server records no input")
        self._x.XSync(self._control, 0)
        self._callback = _CALLBACK(self._heard)
        self._enabled = threading.Event()
        self._thread = threading.Thread(target=self._record, daemon=True)
        self._thread.start()

    def _record(self):
        # Returns once the context is disabled from the other connection.
        self._tst.XRecordEnableContext(self._data, self._context, self._callback, None)

    def _heard(self, _closure, intercepted):
        data = intercepted.contents
        if data.category == _START_OF_DATA:
            self._enabled.set()
        elif (data.category == _FROM_SERVER and data.data_len > 0
              and data.data[0] == _KEY_PRESS and data.data[1] == self._code):
            with self._lock:
                self._count += 1
        self._tst.XRecordFreeData(intercepted)

    def started(self, timeout):
        """Whether the recording began within `timeout` seconds."""
        return self._enabled.wait(timeout)

    def count(self):
        with self._lock:
            return self._count

    def close(self):
        self._tst.XRecordDisableContext(self._control, self._context)
        self._x.XSync(self._control, 0)
        self._thread.join(timeout=30)
        self._tst.XRecordFreeContext(self._control, self._context)
        self._close_displays()

    def _close_displays(self):
        for display in (self._control, self._data):
            if display:
                self._x.XCloseDisplay(display)
