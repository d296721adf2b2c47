#pragma once

namespace quillet {

// Tells a focus change caused by a keyboard grab (a hotkey, the window manager's own keys) from the
// user moving to another window. GTK's focus events do not say which: the raw X events do, in
// their grab mode. Event-loop thread only.
class FocusGrabWatch {
 public:
  FocusGrabWatch() = default;
  FocusGrabWatch(const FocusGrabWatch&) = delete;
  FocusGrabWatch& operator=(const FocusGrabWatch&) = delete;
  ~FocusGrabWatch();

  // Follows the raw focus events of the X window `xid`, once it exists.
  void watch(unsigned long xid);

  // The last raw focus change of the window came from a grab, and the focus comes back with its
  // end: that is no loss of focus.
  bool last_change_by_grab() const { return by_grab_; }

 private:
  unsigned long xid_ = 0;
  bool by_grab_ = false;
};

}  // namespace quillet
