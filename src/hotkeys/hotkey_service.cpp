#include "hotkeys/hotkey_service.h"

#include <string>
#include <utility>

#include "hotkeys/hotkey_parser.h"

namespace quillet {

HotkeyService::HotkeyService(HotkeyBackend& backend) : backend_(backend) {
  backend_.set_listener([this](const KeyCombination& combination, HotkeyState state,
                               InputTime when) { deliver(combination, state, when); });
}

Outcome HotkeyService::register_hotkey(std::string_view text, HotkeyHandler handler) {
  auto parsed = parse_hotkey(text);
  if (!parsed.is_ok()) return Outcome::error(parsed.message());
  // The system would hand a second grab of ours the same keys without a word.
  for (const auto& binding : bindings_) {
    if (binding.combination.same_keys(parsed.value())) return Outcome::error(hotkey_taken(text));
  }
  if (auto grabbed = backend_.grab(parsed.value()); !grabbed.is_ok()) return grabbed;
  bindings_.push_back({std::move(parsed.value()), std::move(handler)});
  return Outcome::ok();
}

void HotkeyService::deliver(const KeyCombination& combination, HotkeyState state, InputTime when) {
  for (const auto& binding : bindings_) {
    if (binding.combination.same_keys(combination)) {
      // A copy: the handler may register another combination and so move the bindings.
      const HotkeyHandler handler = binding.handler;
      handler(binding.combination, state, when);
      return;
    }
  }
}

}  // namespace quillet
