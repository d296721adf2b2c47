/*
 * Records, for each watched X window, whether its last raw focus change came from a keyboard grab.
 * One process-wide map links X ids to each watcher's flag. A single GDK filter, installed on the
 * first `watch`, sees every X event and sets the flag. A watcher moves its entry when it watches a
 * new window and removes it when destroyed.
 */
#include "platform/linux/focus_grab_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <map>

#include "platform/linux/callback_guard.h"

namespace quillet {
namespace {

// The grab flag of each watched window, by X id, for the filter that sees every raw event.
std::map<unsigned long, bool*>& watched() {
  static std::map<unsigned long, bool*> by_xid;
  return by_xid;
}

// Cached for the process; 0 when the server lacks XInput, so no cookie event matches.
int xinput_opcode(Display* display) {
  static int opcode = -1;
  if (opcode < 0) {
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) opcode = 0;
  }
  return opcode;
}

// GDK selects focus events through XInput 2 where the server has it, the core ones otherwise.
void record_focus_mode(const XEvent& xevent) {
  unsigned long xid = 0;
  int mode = NotifyNormal;
  if (xevent.type == FocusIn || xevent.type == FocusOut) {
    xid = xevent.xfocus.window;
    mode = xevent.xfocus.mode;
  } else if (xevent.type == GenericEvent && xevent.xcookie.data != nullptr &&
             (xevent.xcookie.evtype == XI_FocusIn || xevent.xcookie.evtype == XI_FocusOut) &&
             xevent.xcookie.extension == xinput_opcode(xevent.xcookie.display)) {
    // The focus-in layout is read for focus-out events too.
    const auto* focus = static_cast<const XIFocusInEvent*>(xevent.xcookie.data);
    xid = focus->event;
    mode = focus->mode;
  } else {
    return;
  }
  const auto it = watched().find(xid);
  // Events for windows that are not watched are ignored.
  if (it != watched().end()) *it->second = mode == NotifyGrab || mode == NotifyUngrab;
}

GdkFilterReturn filter(GdkXEvent* raw, GdkEvent*, gpointer) {
  guard_callback("focus events", [&] { record_focus_mode(*static_cast<XEvent*>(raw)); });
  // Continues so GDK still handles every event itself.
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void FocusGrabWatch::watch(unsigned long xid) {
  // A static initialiser installs the filter only once, however many watchers there are.
  static const bool filter_installed = [] {
    gdk_window_add_filter(nullptr, filter, nullptr);
    return true;
  }();
  (void)filter_installed;
  // Unlinks the previous window so it no longer writes this watcher's flag.
  if (xid_ != 0) watched().erase(xid_);
  xid_ = xid;
  // Points into this object; the destructor removes it.
  watched()[xid] = &by_grab_;
}

FocusGrabWatch::~FocusGrabWatch() {
  if (xid_ != 0) watched().erase(xid_);
}

}  // namespace quillet
