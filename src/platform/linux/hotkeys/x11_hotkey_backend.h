#pragma once

#include <gdk/gdk.h>

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "base/outcome.h"
#include "platform/hotkey_backend.h"
#include "platform/linux/hotkeys/x11_hotkey_modifiers.h"

namespace quillet {

// Hotkeys as key grabs on the root window of GDK's display, one for every mix of the lock keys so
// that CapsLock or NumLock does not change a combination. Key events reach it through a GDK filter
// on the event-loop thread; a key held down is reported pressed once, until its release. A grab
// freezes the keyboard when it activates, until its press has been handled.
class X11HotkeyBackend final : public HotkeyBackend {
 public:
  // Fails when GDK's display is not an X display.
  static Result<std::unique_ptr<X11HotkeyBackend>> open();
  X11HotkeyBackend(const X11HotkeyBackend&) = delete;
  X11HotkeyBackend& operator=(const X11HotkeyBackend&) = delete;
  // Lets go of every combination it holds.
  ~X11HotkeyBackend() override;

  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override { listener_ = std::move(listener); }

 private:
  struct Grab {
    KeyCombination combination;
    KeyCode keycode = 0;
    unsigned modifiers = 0;
    bool held = false;
  };

  X11HotkeyBackend(GdkDisplay* display, GdkWindow* root);
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  // Whether the event was a key of one of its grabs.
  bool take(const XKeyEvent& key, bool press);
  bool grabs_key(unsigned keycode) const;
  // Lets the keys held back by a grab's activation go on.
  void thaw();
  // The X error of the grab (0 when it was granted).
  int grab_one(KeyCode keycode, unsigned modifiers);
  void ungrab(KeyCode keycode, unsigned modifiers, const std::vector<unsigned>& variants);

  GdkDisplay* display_;
  GdkWindow* root_;
  Display* xdisplay_;
  ::Window xroot_;
  X11HotkeyModifiers modifiers_;
  std::vector<Grab> grabs_;
  HotkeyListener listener_;
};

}  // namespace quillet
