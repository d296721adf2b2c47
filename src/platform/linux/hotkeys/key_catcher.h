#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/hotkeys/late_keys.h"

namespace quillet {

// Holds the keyboard while a window asked to come forward is not focused yet, and hands it the
// keys typed meanwhile. A hotkey is a promise that typing can start at once: without this, the
// keys pressed before the window manager moves the focus land in whatever window had it.
// Event-loop thread only.
class KeyCatcher {
 public:
  KeyCatcher() = default;
  KeyCatcher(const KeyCatcher&) = delete;
  KeyCatcher& operator=(const KeyCatcher&) = delete;
  ~KeyCatcher();

  // Starts holding the keys for `target`; a no-op when already holding them or when the server
  // refuses the keyboard (another client holds it).
  void start(GdkWindow* target);

  // Gives the target the keys held back, in the order they came, and lets the keyboard go once
  // no key is down; until then the keys go on to the target as they come. Keys the server sent
  // before it let the keyboard go follow them.
  void deliver();

  // The same, once the events waiting now (the focus change among them) have been handled: keys
  // that reach the window before GTK knows it has the focus are dropped.
  void deliver_soon();

  // Lets the keyboard go and drops the keys held back.
  void drop();

  bool active() const { return target_ != nullptr; }

 private:
  static GdkFilterReturn filter(GdkXEvent* raw, GdkEvent*, gpointer self);
  static gboolean on_timeout(gpointer self);

  void hold(const XKeyEvent& key, bool press);
  void hand_over_now();
  void hand_over_held();
  void finish(bool keep_late_keys);
  void release();

  GObjectPtr<GdkWindow> target_;  // while active
  GdkWindow* root_ = nullptr;
  guint timeout_ = 0;
  bool handing_over_ = false;
  guint polls_left_ = 0;  // the target has the focus; waiting for the keys to be up
  std::vector<KeyEventPtr> held_;
};

}  // namespace quillet
