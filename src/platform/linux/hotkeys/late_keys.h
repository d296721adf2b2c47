#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "base/owned_ptr.h"

namespace quillet {

using KeyEventPtr = OwnedPtr<GdkEvent, gdk_event_free>;

// A key event the server sent to the root window, made into the GDK event GTK would have made
// for `window` had it had the focus. Translated at once: the key map in force when the key went
// down is the one that names it.
KeyEventPtr key_event_for(GdkWindow* window, const XKeyEvent& key, bool press);

// Queues the event for `window`.
void put_key_event(GdkWindow* window, KeyEventPtr event);

// Letting the keyboard go is a request like any other: keys the server sent to the root window
// before it carried the request out are still on their way, and would reach no window. Once the
// ungrab request (serial `ungrab_serial`) is sent, the keys sent before it go to `window`, up to
// the next ungrab. Event-loop thread only.
void send_late_keys_to(GdkWindow* root, GdkWindow* window, unsigned long ungrab_serial);

// Whether `event` is one of those late keys (another filter on the root window must leave it).
bool is_late_key(const XEvent& event);

// Late keys for `window` are dropped from now on (it is going away or hiding).
void drop_late_keys_for(GdkWindow* window);

}  // namespace quillet
