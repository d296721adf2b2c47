#include "platform/linux/hotkeys/key_catcher.h"

#include <gdk/gdkx.h>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

// Long enough for any window manager's focus move, short enough that a refused focus leaves
// the user's keyboard alone again at once.
constexpr guint kLongestHoldMs = 1000;
// A key still held keeps the keyboard a while longer: looked at this often, up to this long.
constexpr guint kKeysUpPollMs = 10;
constexpr guint kLongestHandOverPolls = 300;

// The keyboard grab is the client's, not a window's: one catcher holds it at a time.
KeyCatcher* holder = nullptr;

bool any_key_down(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  for (const char byte : keys) {
    if (byte != 0) return true;
  }
  return false;
}

}  // namespace

KeyCatcher::~KeyCatcher() {
  drop();
}

void KeyCatcher::start(GdkWindow* target) {
  if (active() || target == nullptr) return;
  // Keys typed before this second request were meant for the first window.
  if (holder != nullptr) holder->hand_over_now();
  GdkDisplay* display = gdk_window_get_display(target);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  root_ = gdk_screen_get_root_window(gdk_window_get_screen(target));
  // On the root window: the target is not viewable yet, and the root always is.
  if (XGrabKeyboard(xdisplay, GDK_WINDOW_XID(root_), False, GrabModeAsync, GrabModeAsync,
                    CurrentTime) != GrabSuccess) {
    return;
  }
  target_ = ref_object(target);
  holder = this;
  gdk_window_add_filter(root_, filter, this);
  timeout_ = g_timeout_add(kLongestHoldMs, on_timeout, this);
}

void KeyCatcher::deliver_soon() {
  if (!active() || handing_over_) return;
  if (timeout_ != 0) g_source_remove(timeout_);
  timeout_ = g_idle_add(on_timeout, this);
}

void KeyCatcher::deliver() {
  if (!active() || handing_over_) return;
  hand_over_held();
  // Letting the keyboard go while a key is down would send its release to the focused window,
  // not to the root window where the hotkey waits for it: the hotkey would stay "held".
  if (any_key_down(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(target_.get())))) {
    handing_over_ = true;
    polls_left_ = kLongestHandOverPolls;
    if (timeout_ != 0) g_source_remove(timeout_);
    timeout_ = g_timeout_add(kKeysUpPollMs, on_timeout, this);
    return;
  }
  finish(true);
}

void KeyCatcher::hand_over_now() {
  hand_over_held();
  finish(true);
}

void KeyCatcher::hand_over_held() {
  for (auto& event : held_) put_key_event(target_.get(), std::move(event));
  held_.clear();
}

void KeyCatcher::finish(bool keep_late_keys) {
  // Kept for the late keys until they are sent on: letting the keyboard go forgets the target.
  const GObjectPtr<GdkWindow> target = std::move(target_);
  Display* xdisplay = GDK_WINDOW_XDISPLAY(root_);
  const unsigned long ungrab_serial = NextRequest(xdisplay);
  release();
  if (keep_late_keys) {
    send_late_keys_to(root_, target.get(), ungrab_serial);
  } else {
    drop_late_keys_for(target.get());
  }
}

void KeyCatcher::drop() {
  if (!active()) return;
  held_.clear();
  finish(false);
}

void KeyCatcher::release() {
  gdk_window_remove_filter(root_, filter, this);
  if (timeout_ != 0) g_source_remove(timeout_);
  timeout_ = 0;
  XUngrabKeyboard(GDK_WINDOW_XDISPLAY(root_), CurrentTime);
  target_.reset();
  handing_over_ = false;
  if (holder == this) holder = nullptr;
}

void KeyCatcher::hold(const XKeyEvent& key, bool press) {
  KeyEventPtr event = key_event_for(target_.get(), key, press);
  if (!handing_over_) {
    held_.push_back(std::move(event));
    return;
  }
  put_key_event(target_.get(), std::move(event));
}

GdkFilterReturn KeyCatcher::filter(GdkXEvent* raw, GdkEvent*, gpointer self) {
  const auto& xevent = *static_cast<XEvent*>(raw);
  if (xevent.type != KeyPress && xevent.type != KeyRelease) return GDK_FILTER_CONTINUE;
  // Sent before an earlier ungrab: the earlier window's.
  if (is_late_key(xevent)) return GDK_FILTER_CONTINUE;
  guard_callback("held keys", [&] {
    static_cast<KeyCatcher*>(self)->hold(xevent.xkey, xevent.type == KeyPress);
  });
  // Left to pass: a hotkey pressed meanwhile still reaches its own filter.
  return GDK_FILTER_CONTINUE;
}

gboolean KeyCatcher::on_timeout(gpointer self) {
  auto* catcher = static_cast<KeyCatcher*>(self);
  bool again = false;
  guard_callback("held keys", [&] {
    if (!catcher->handing_over_) {
      catcher->timeout_ = 0;
      catcher->deliver();  // the focus never came; the keys were meant for the window all the same
      return;
    }
    // Polled rather than followed: the hotkey's own filter takes its key's release first.
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(catcher->root_));
    again = any_key_down(xdisplay) && --catcher->polls_left_ > 0;
    if (!again) {
      catcher->timeout_ = 0;
      catcher->finish(true);
    }
  });
  return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace quillet
