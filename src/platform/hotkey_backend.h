#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "platform/window_layer.h"

namespace quillet {

// Modifier bits of a key combination.
enum HotkeyModifier : unsigned {
  kHotkeyControl = 1u << 0,
  kHotkeyShift = 1u << 1,
  kHotkeyAlt = 1u << 2,
  kHotkeySuper = 1u << 3,
};

// A combination of modifiers and one key, as the hotkey parser gives it.
struct KeyCombination {
  unsigned modifiers = 0;  // HotkeyModifier bits
  std::string key;         // the key's name as the parser spells it: "Space", "B", "F5"
  std::string text;        // the combination as the caller wrote it, for messages
  bool same_keys(const KeyCombination& other) const {
    return modifiers == other.modifiers && key == other.key;
  }
};

enum class HotkeyState { Pressed, Released };

// Why a combination cannot be had: another program, another copy of this one, or this program
// itself already holds it. Every layer says it in these words, which the user and tests see.
inline std::string hotkey_taken(std::string_view combination) {
  return "HotKey already registered: " + std::string(combination);
}

// What the system reports about a grabbed combination. `when` is the time of the key event.
using HotkeyListener =
    std::function<void(const KeyCombination& combination, HotkeyState state, InputTime when)>;

// System-wide key combinations. A press is reported once however long the keys are held, and its
// release after it. Event-loop thread only.
class HotkeyBackend {
 public:
  virtual ~HotkeyBackend() = default;
  // Takes the combination for this program alone. When another program (or another copy of this
  // one) holds it, fails with hotkey_taken(the combination's text), and holds nothing of it.
  virtual Outcome grab(const KeyCombination& combination) = 0;
  virtual void set_listener(HotkeyListener listener) = 0;
};

}  // namespace quillet
