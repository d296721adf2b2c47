/*
 * Reads the server's modifier map to learn which of the eight modifier bits carry NumLock,
 * ScrollLock, Alt and Super, then uses those bits for three jobs. It turns the program's hotkey
 * modifier bits into an X mask. It lists every lock mix a grab must cover. It strips the locks
 * from an event's state so the state can be compared. The methods other than read use only the
 * fields read filled, and hotkey_keysym maps the parser's key names to X key symbols.
 */
#include "platform/linux/hotkeys/x11_hotkey_modifiers.h"

#include <X11/keysym.h>

#include <array>
#include <string>
#include <utility>

#include "base/owned_ptr.h"
#include "platform/hotkey_backend.h"

namespace quillet {
namespace {

using ModifierMapPtr = OwnedPtr<XModifierKeymap, XFreeModifiermap>;

// All eight modifier bits; higher bits of a key event's state, such as pointer buttons, fall
// outside this mask.
constexpr unsigned kAllModifiers =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

// The mask of the first modifier that `keysym`'s key sets, or zero.
unsigned modifier_of(Display* display, const XModifierKeymap* map, KeySym keysym) {
  // A keysym that no key on this keyboard produces gives code zero, and so no modifier.
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return 0;
  // The map holds max_keypermod keycodes per modifier, row after row in the order Shift, Lock,
  // Control, Mod1..Mod5, so row `modifier` means mask 1 << modifier; NumLock found in row 4, for
  // example, gives Mod2Mask. Unused slots hold zero and never match the non-zero code.
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == code) return 1u << modifier;
    }
  }
  return 0;
}

}  // namespace

X11HotkeyModifiers X11HotkeyModifiers::read(Display* display) {
  X11HotkeyModifiers found;
  const ModifierMapPtr map(XGetModifierMapping(display));
  // When the map cannot be read, the defaults stand: Alt on Mod1, Super on Mod4, and no NumLock or
  // ScrollLock bit.
  if (!map) return found;
  found.num_lock = modifier_of(display, map.get(), XK_Num_Lock);
  found.scroll_lock = modifier_of(display, map.get(), XK_Scroll_Lock);
  // Alt and Super keep their defaults when their key sets no modifier; the locks stay zero, which
  // lock_variants skips.
  if (const unsigned alt = modifier_of(display, map.get(), XK_Alt_L)) found.alt = alt;
  if (const unsigned super = modifier_of(display, map.get(), XK_Super_L)) found.super = super;
  return found;
}

unsigned X11HotkeyModifiers::mask_for(unsigned hotkey_modifiers) const {
  unsigned mask = 0;
  if (hotkey_modifiers & kHotkeyControl) mask |= ControlMask;
  if (hotkey_modifiers & kHotkeyShift) mask |= ShiftMask;
  if (hotkey_modifiers & kHotkeyAlt) mask |= alt;
  if (hotkey_modifiers & kHotkeySuper) mask |= super;
  return mask;
}

std::vector<unsigned> X11HotkeyModifiers::lock_variants() const {
  // Starts with the empty mix, and each lock present doubles the list by adding itself to every
  // entry so far. With NumLock on Mod2 and no ScrollLock, the list grows from {0} to {0, Lock} to
  // {0, Lock, Mod2, Lock|Mod2}. The check on the lock's bit keeps duplicates out when two locks
  // share a bit.
  std::vector<unsigned> variants{0};
  for (const unsigned lock : {unsigned(LockMask), num_lock, scroll_lock}) {
    if (lock == 0) continue;
    const std::size_t so_far = variants.size();
    for (std::size_t i = 0; i < so_far; ++i) {
      if ((variants[i] & lock) == 0) variants.push_back(variants[i] | lock);
    }
  }
  return variants;
}

unsigned X11HotkeyModifiers::without_locks(unsigned state) const {
  return state & kAllModifiers & ~(unsigned(LockMask) | num_lock | scroll_lock);
}

KeySym hotkey_keysym(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, KeySym>, 16> kNamed{{
      {"Space", XK_space},
      {"Enter", XK_Return},
      {"Tab", XK_Tab},
      {"Escape", XK_Escape},
      {"Backspace", XK_BackSpace},
      {"Delete", XK_Delete},
      {"Insert", XK_Insert},
      {"Home", XK_Home},
      {"End", XK_End},
      {"PageUp", XK_Page_Up},
      {"PageDown", XK_Page_Down},
      {"Up", XK_Up},
      {"Down", XK_Down},
      {"Left", XK_Left},
      {"Right", XK_Right},
      {"Pause", XK_Pause},
  }};
  for (const auto& [name, keysym] : kNamed) {
    if (key == name) return keysym;
  }
  // Letters by their lower-case symbol (the unshifted key), digits and F1..F12 by their name.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return XK_a + (key[0] - 'A');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
  // Any other name that starts with F goes to Xlib's lookup, which gives NoSymbol for a name it
  // does not know.
  if (key.size() >= 2 && key[0] == 'F') return XStringToKeysym(std::string(key).c_str());
  return NoSymbol;
}

}  // namespace quillet
