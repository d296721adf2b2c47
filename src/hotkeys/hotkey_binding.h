#pragma once

#include <functional>
#include <utility>

#include "platform/hotkey_backend.h"

namespace quillet {

// Called for a press and for the release of a registered combination; `when` is the key event's
// time.
using HotkeyHandler =
    std::function<void(const KeyCombination& combination, HotkeyState state, InputTime when)>;

// One registered combination; kept until the process ends.
struct HotkeyBinding {
  KeyCombination combination;
  HotkeyHandler handler;
};

// A handler that runs `action` on the press and does nothing on the release.
inline HotkeyHandler on_press(std::function<void(InputTime when)> action) {
  return [action = std::move(action)](const KeyCombination&, HotkeyState state, InputTime when) {
    if (state == HotkeyState::Pressed) action(when);
  };
}

}  // namespace quillet
