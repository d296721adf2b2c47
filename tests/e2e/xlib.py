"""libX11 through ctypes, with the prototypes of the calls the tests and benches share; a caller
declares any further call it makes itself."""

import ctypes

_DISPLAY, _XID = ctypes.c_void_p, ctypes.c_ulong
_PROTOTYPES = {
    "XOpenDisplay": (_DISPLAY, [ctypes.c_char_p]),
    "XCloseDisplay": (ctypes.c_int, [_DISPLAY]),
    "XFlush": (ctypes.c_int, [_DISPLAY]),
    "XSync": (ctypes.c_int, [_DISPLAY, ctypes.c_int]),
    "XDefaultRootWindow": (_XID, [_DISPLAY]),
    "XStringToKeysym": (_XID, [ctypes.c_char_p]),
    "XKeysymToKeycode": (ctypes.c_ubyte, [_DISPLAY, _XID]),
    "XInternAtom": (_XID, [_DISPLAY, ctypes.c_char_p, ctypes.c_int]),
    "XGetSelectionOwner": (_XID, [_DISPLAY, _XID]),
    "XkbKeysymToModifiers": (ctypes.c_uint, [_DISPLAY, _XID]),
}


def libx11():
    x = ctypes.CDLL("libX11.so.6")
    for name, (result, arguments) in _PROTOTYPES.items():
        call = getattr(x, name)
        call.restype, call.argtypes = result, arguments
    return x
