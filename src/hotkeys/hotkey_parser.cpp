/*
 * Turns a hotkey text such as "Ctrl+Shift+Space" into a KeyCombination by splitting it at each "+"
 * and looking up each piece, first among the four modifier names and then among the key names, in
 * any ASCII letter case. Modifiers are folded into a bit set and must all come before the single
 * key. The key is stored in the table's own spelling, while the whole input text is kept as given.
 * The same key table is handed out as the list of names a backend must know.
 */
#include "hotkeys/hotkey_parser.h"

#include <array>
#include <optional>
#include <string>

#include "text/ascii_case.h"

namespace quillet {
namespace {

// A modifier's name, written lower-case, and the bit it adds to the combination's modifiers.
struct ModifierName {
  std::string_view lower;
  HotkeyModifier bit;
};

constexpr std::array<ModifierName, 4> kModifiers{{
    {"ctrl", kHotkeyControl},
    {"shift", kHotkeyShift},
    {"alt", kHotkeyAlt},
    {"super", kHotkeySuper},
}};

// The size is the sum of the groups: 36 letters and digits, 12 function keys and 16 named keys, 64
// in all. Each spelling here is what a parsed combination stores and what hotkey_key_names
// returns.
constexpr std::array<std::string_view, 36 + 12 + 16> kKeys{
    "A",    "B",      "C",         "D",      "E",      "F",    "G",   "H",      "I",        "J",
    "K",    "L",      "M",         "N",      "O",      "P",    "Q",   "R",      "S",        "T",
    "U",    "V",      "W",         "X",      "Y",      "Z",    "0",   "1",      "2",        "3",
    "4",    "5",      "6",         "7",      "8",      "9",    "F1",  "F2",     "F3",       "F4",
    "F5",   "F6",     "F7",        "F8",     "F9",     "F10",  "F11", "F12",    "Space",    "Enter",
    "Tab",  "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up",
    "Down", "Left",   "Right",     "Pause",
};

std::optional<HotkeyModifier> modifier_named(std::string_view name) {
  for (const auto& modifier : kModifiers) {
    if (equals_ignoring_ascii_case(name, modifier.lower)) return modifier.bit;
  }
  return std::nullopt;
}

// Checks the length first, then compares letter by letter through ascii_lower. It returns the
// table's entry rather than the input, so "space" yields the key "Space".
std::optional<std::string_view> key_named(std::string_view name) {
  for (const auto key : kKeys) {
    if (name.size() != key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) {
      same = ascii_lower(name[i]) == ascii_lower(key[i]);
    }
    if (same) return key;
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

Result<KeyCombination> parse_hotkey(std::string_view text) {
  using Parsed = Result<KeyCombination>;
  const std::string in = " in hotkey combination " + quoted(text);
  if (text.empty()) return Parsed::error("hotkey combination is empty");
  KeyCombination combination;
  combination.text = std::string(text);
  std::size_t start = 0;
  while (true) {
    // Each pass takes the text up to the next "+", or to the end on the last pass. A doubled or
    // trailing "+", as in "Ctrl++A" or "Ctrl+", leaves an empty piece and fails.
    const std::size_t plus = text.find('+', start);
    const std::string_view name =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (name.empty()) return Parsed::error("empty name" + in);
    // A modifier after the key is refused, so "A+Ctrl" fails. A repeated modifier is caught by its
    // bit already being set, so "Ctrl+ctrl+A" fails too.
    if (const auto modifier = modifier_named(name)) {
      if (!combination.key.empty())
        return Parsed::error("modifier " + quoted(name) + " after the key" + in);
      if ((combination.modifiers & *modifier) != 0)
        return Parsed::error("modifier " + quoted(name) + " given twice" + in);
      combination.modifiers |= *modifier;
    } else if (const auto key = key_named(name)) {
      if (!combination.key.empty())
        return Parsed::error("second key " + quoted(name) + in +
                             "; only one key may follow the modifiers");
      combination.key = std::string(*key);
    } else {
      return Parsed::error("unknown key name " + quoted(name) + in);
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached by a text of modifiers only, such as "Ctrl+Shift".
  if (combination.key.empty()) return Parsed::error("no key after the modifiers" + in);
  return combination;
}

std::span<const std::string_view> hotkey_key_names() {
  return kKeys;
}

}  // namespace quillet
