#include "platform/linux/hotkeys/x11_hotkey_backend.h"

#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

std::string x_error_text(Display* display, int code) {
  std::array<char, 256> text{};
  XGetErrorText(display, code, text.data(), static_cast<int>(text.size()));
  return text.data();
}

}  // namespace

Result<std::unique_ptr<X11HotkeyBackend>> X11HotkeyBackend::open() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return Result<std::unique_ptr<X11HotkeyBackend>>::error("global hotkeys need an X11 display");
  }
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  return std::unique_ptr<X11HotkeyBackend>(new X11HotkeyBackend(display, root));
}

X11HotkeyBackend::X11HotkeyBackend(GdkDisplay* display, GdkWindow* root)
    : display_(display),
      root_(root),
      xdisplay_(GDK_DISPLAY_XDISPLAY(display)),
      xroot_(GDK_WINDOW_XID(root)),
      modifiers_(X11HotkeyModifiers::read(xdisplay_)) {
  gdk_window_add_filter(root_, filter, this);
}

X11HotkeyBackend::~X11HotkeyBackend() {
  gdk_window_remove_filter(root_, filter, this);
  const auto variants = modifiers_.lock_variants();
  for (const auto& held : grabs_) ungrab(held.keycode, held.modifiers, variants);
  // A hotkey pressed but not read yet keeps the keyboard frozen, and no filter will read it now.
  thaw();
}

Outcome X11HotkeyBackend::grab(const KeyCombination& combination) {
  const KeySym keysym = hotkey_keysym(combination.key);
  const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(xdisplay_, keysym);
  if (keycode == 0) {
    return Outcome::error("cannot register hotkey " + combination.text +
                          ": no key on the keyboard "
                          "gives \"" +
                          combination.key + "\"");
  }
  const unsigned modifiers = modifiers_.mask_for(combination.modifiers);
  const auto variants = modifiers_.lock_variants();
  std::vector<unsigned> taken;
  for (const unsigned lock : variants) {
    if (const int error = grab_one(keycode, modifiers | lock); error != 0) {
      ungrab(keycode, modifiers, taken);
      if (error == BadAccess) return Outcome::error(hotkey_taken(combination.text));
      return Outcome::error("cannot register hotkey " + combination.text + ": " +
                            x_error_text(xdisplay_, error));
    }
    taken.push_back(lock);
  }
  grabs_.push_back({combination, keycode, modifiers});
  return Outcome::ok();
}

int X11HotkeyBackend::grab_one(KeyCode keycode, unsigned modifiers) {
  // The server answers a grab that another client holds with an error, later: the trap waits for
  // it and keeps it from GDK's handler, which would end the program.
  gdk_x11_display_error_trap_push(display_);
  // Synchronous: the server holds back the keys typed after the hotkey until its listener has run
  // and perhaps taken the keyboard for the window it brings forward. Under load that is long after
  // the hotkey's release, which would otherwise send them to the window that had the focus.
  XGrabKey(xdisplay_, keycode, modifiers, xroot_, False, GrabModeAsync, GrabModeSync);
  return gdk_x11_display_error_trap_pop(display_);
}

void X11HotkeyBackend::ungrab(KeyCode keycode, unsigned modifiers,
                              const std::vector<unsigned>& variants) {
  gdk_x11_display_error_trap_push(display_);
  for (const unsigned lock : variants) XUngrabKey(xdisplay_, keycode, modifiers | lock, xroot_);
  // Waits for the server: a program that asks for the keys next must find them free.
  XSync(xdisplay_, False);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

GdkFilterReturn X11HotkeyBackend::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto& event = *static_cast<const XEvent*>(xevent);
  if (event.type != KeyPress && event.type != KeyRelease) return GDK_FILTER_CONTINUE;
  auto* backend = static_cast<X11HotkeyBackend*>(self);
  bool ours = false;
  guard_callback("hotkey", [&] { ours = backend->take(event.xkey, event.type == KeyPress); });
  // Whatever the listener did, even throwing: a frozen keyboard is the whole session's.
  if (backend->grabs_key(event.xkey.keycode)) backend->thaw();
  return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

bool X11HotkeyBackend::grabs_key(unsigned keycode) const {
  for (const auto& held : grabs_) {
    if (held.keycode == keycode) return true;
  }
  return false;
}

void X11HotkeyBackend::thaw() {
  // No effect unless this client's grab froze the keyboard; a grab taken meanwhile gets the keys.
  XAllowEvents(xdisplay_, AsyncKeyboard, CurrentTime);
  XFlush(xdisplay_);
}

bool X11HotkeyBackend::take(const XKeyEvent& key, bool press) {
  for (auto& held : grabs_) {
    if (held.keycode != key.keycode) continue;
    if (press) {
      if (modifiers_.without_locks(key.state) != held.modifiers) continue;
      // The server repeats a key held down as presses with no release between them.
      if (held.held) return true;
      held.held = true;
      const KeyCombination combination = held.combination;
      if (listener_) listener_(combination, HotkeyState::Pressed, InputTime{uint32_t(key.time)});
      return true;
    }
    // The modifiers may be let go first: the release is the key's alone.
    if (!held.held) continue;
    held.held = false;
    const KeyCombination combination = held.combination;
    if (listener_) listener_(combination, HotkeyState::Released, InputTime{uint32_t(key.time)});
    return true;
  }
  return false;
}

}  // namespace quillet
