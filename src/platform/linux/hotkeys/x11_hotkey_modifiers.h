#pragma once

#include <X11/Xlib.h>

#include <string_view>
#include <vector>

namespace quillet {

// Where this server puts Alt, Super and the two lock keys besides CapsLock among its eight
// modifiers; read from its modifier map, since that differs between keyboards.
struct X11HotkeyModifiers {
  unsigned alt = Mod1Mask;
  unsigned super = Mod4Mask;
  unsigned num_lock = 0;  // zero when no modifier carries the key
  unsigned scroll_lock = 0;

  static X11HotkeyModifiers read(Display* display);

  // The X modifier mask of HotkeyModifier bits.
  unsigned mask_for(unsigned hotkey_modifiers) const;
  // The lock states that must not change what a combination means: every mix of CapsLock,
  // NumLock and ScrollLock, "none" first.
  std::vector<unsigned> lock_variants() const;
  // A key event's state without the locks and the pointer buttons.
  unsigned without_locks(unsigned state) const;
};

// The key symbol X gives the parser's key name; NoSymbol for a name it does not know.
KeySym hotkey_keysym(std::string_view key);

}  // namespace quillet
