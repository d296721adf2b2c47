#pragma once

#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "hotkeys/hotkey_binding.h"
#include "platform/hotkey_backend.h"

namespace quillet {

// The program's system-wide hotkeys: each combination registered with the backend and its handler
// called for every report of it. Event-loop thread only.
class HotkeyService {
 public:
  explicit HotkeyService(HotkeyBackend& backend);
  HotkeyService(const HotkeyService&) = delete;
  HotkeyService& operator=(const HotkeyService&) = delete;

  // Parses `text` and takes the combination from the system. A text that does not parse fails
  // with the parser's error, a refusal with the backend's; either way nothing is kept.
  Outcome register_hotkey(std::string_view text, HotkeyHandler handler);

  const std::vector<HotkeyBinding>& bindings() const { return bindings_; }

 private:
  void deliver(const KeyCombination& combination, HotkeyState state, InputTime when);

  HotkeyBackend& backend_;
  std::vector<HotkeyBinding> bindings_;
};

}  // namespace quillet
