#include "platform/linux/window/focus_grab_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <map>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

// Each watched window by X id, for the filter that sees every raw event.
std::map<unsigned long, FocusGrabWatch*>& watched() {
  static std::map<unsigned long, FocusGrabWatch*> by_xid;
  return by_xid;
}

int xinput_opcode(Display* display) {
  static int opcode = -1;
  if (opcode < 0) {
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) opcode = 0;
  }
  return opcode;
}

// GDK selects focus events through XInput 2 where the server has it, the core ones otherwise.
void record_focus_event(const XEvent& xevent) {
  unsigned long xid = 0;
  bool focus_in = false;
  int mode = NotifyNormal;
  int detail = NotifyDetailNone;
  if (xevent.type == FocusIn || xevent.type == FocusOut) {
    xid = xevent.xfocus.window;
    focus_in = xevent.type == FocusIn;
    mode = xevent.xfocus.mode;
    detail = xevent.xfocus.detail;
  } else if (xevent.type == GenericEvent && xevent.xcookie.data != nullptr &&
             (xevent.xcookie.evtype == XI_FocusIn || xevent.xcookie.evtype == XI_FocusOut) &&
             xevent.xcookie.extension == xinput_opcode(xevent.xcookie.display)) {
    const auto* focus = static_cast<const XIFocusInEvent*>(xevent.xcookie.data);
    xid = focus->event;
    focus_in = xevent.xcookie.evtype == XI_FocusIn;
    mode = focus->mode;
    detail = focus->detail;
  } else {
    return;
  }
  const auto it = watched().find(xid);
  if (it != watched().end()) it->second->record(focus_in, mode, detail);
}

GdkFilterReturn filter(GdkXEvent* raw, GdkEvent*, gpointer) {
  guard_callback("focus events", [&] { record_focus_event(*static_cast<XEvent*>(raw)); });
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void FocusGrabWatch::watch(unsigned long xid) {
  static const bool filter_installed = [] {
    gdk_window_add_filter(nullptr, filter, nullptr);
    return true;
  }();
  (void)filter_installed;
  if (xid_ != 0) watched().erase(xid_);
  xid_ = xid;
  watched()[xid] = this;
}

FocusGrabWatch::~FocusGrabWatch() {
  if (xid_ != 0) watched().erase(xid_);
}

void FocusGrabWatch::record(bool focus_in, int mode, int detail) {
  // A grab taking the keyboard and giving it back moves no focus; a move while it lasts does
  // (XInput 2 names a passive grab's start and end apart).
  if (mode == NotifyGrab || mode == NotifyUngrab || mode == XINotifyPassiveGrab ||
      mode == XINotifyPassiveUngrab)
    return;
  // Between the window and its children the focus stays inside; the pointer's own focus counts
  // for nothing under a window manager.
  if (detail != NotifyAncestor && detail != NotifyVirtual && detail != NotifyNonlinear &&
      detail != NotifyNonlinearVirtual)
    return;
  if (focused_ == focus_in) return;
  focused_ = focus_in;
  if (changed_) changed_(focused_);
}

}  // namespace quillet
