// Key presses as the keyboard would send them, through the server's test extension.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillet::x11test {

// A connection of its own: what it sends has reached the server when a call returns.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  ~Keyboard() { XCloseDisplay(display_); }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  void down(KeySym keysym) { send(keysym, True); }
  void up(KeySym keysym) { send(keysym, False); }
  void tap(KeySym keysym) {
    down(keysym);
    up(keysym);
  }
  // Whether the server's current lock state holds `mask`.
  bool locked(unsigned mask) {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return (state.locked_mods & mask) == mask;
  }

 private:
  void send(KeySym keysym, Bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, CurrentTime);
    XSync(display_, False);
  }
  Display* display_;
};

}  // namespace quillet::x11test
