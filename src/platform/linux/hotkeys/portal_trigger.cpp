#include "platform/linux/hotkeys/portal_trigger.h"

#include <array>
#include <string_view>
#include <utility>

#include "text/ascii_case.h"

namespace quillet {
namespace {

// Where the parser's name and the key symbol's differ beyond letter case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kRenamed{{
    {"Space", "space"},
    {"Enter", "Return"},
    {"Backspace", "BackSpace"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
}};

std::string key_symbol(const std::string& key) {
  for (const auto& [name, symbol] : kRenamed) {
    if (key == name) return std::string(symbol);
  }
  if (key.size() == 1) return std::string(1, ascii_lower(key[0]));
  return key;  // F1..F12, Home, End, Insert, Delete, Up, Down, Left, Right, Pause
}

}  // namespace

std::string portal_trigger(const KeyCombination& combination) {
  if (combination.key.empty()) return {};
  std::string trigger;
  if (combination.modifiers & kHotkeyControl) trigger += "CTRL+";
  if (combination.modifiers & kHotkeyAlt) trigger += "ALT+";
  if (combination.modifiers & kHotkeyShift) trigger += "SHIFT+";
  if (combination.modifiers & kHotkeySuper) trigger += "LOGO+";
  return trigger + key_symbol(combination.key);
}

}  // namespace quillet
