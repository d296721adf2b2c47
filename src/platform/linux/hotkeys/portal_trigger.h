#pragma once

#include <string>

#include "platform/hotkey_backend.h"

namespace quillet {

// The combination as a desktop portal's preferred trigger: modifiers in capitals, then the key's
// symbol name ("CTRL+SHIFT+space"). Empty for a key it has no name for.
std::string portal_trigger(const KeyCombination& combination);

}  // namespace quillet
