#pragma once

#include <span>
#include <string_view>

#include "base/outcome.h"
#include "platform/hotkey_backend.h"

namespace quillet {

// Reads a combination written as names joined by "+": modifiers first (Ctrl, Shift, Alt, Super),
// then exactly one key ("Ctrl+Shift+Space"). Names match in any letter case. Fails with a text
// that says what is wrong and quotes the combination.
Result<KeyCombination> parse_hotkey(std::string_view text);

// Every key name the parser accepts, as it spells them: the keys a backend must know.
std::span<const std::string_view> hotkey_key_names();

}  // namespace quillet
