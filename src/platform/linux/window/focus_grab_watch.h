#pragma once

#include <functional>

namespace quillet {

// Whether the X input focus lies in one toplevel window, keyboard grabs aside. GTK's focus signals
// take a grab (a hotkey, the window manager's own keys) for the focus leaving and the grab's end
// for its return, and say nothing of a real move made while the grab lasts, as when a hotkey
// brings another window forward. The raw X focus events tell the two apart by their mode.
// Event-loop thread only.
class FocusGrabWatch {
 public:
  // `changed` is told each real gain and loss, from inside GDK's event filter.
  explicit FocusGrabWatch(std::function<void(bool focused)> changed)
      : changed_(std::move(changed)) {}
  FocusGrabWatch(const FocusGrabWatch&) = delete;
  FocusGrabWatch& operator=(const FocusGrabWatch&) = delete;
  ~FocusGrabWatch();

  // Follows the raw focus events of the X window `xid`, once it exists.
  void watch(unsigned long xid);

  bool has_focus() const { return focused_; }

  // One raw focus event of the window, with the X protocol's mode and detail.
  void record(bool focus_in, int mode, int detail);

 private:
  std::function<void(bool focused)> changed_;
  unsigned long xid_ = 0;
  bool focused_ = false;
};

}  // namespace quillet
