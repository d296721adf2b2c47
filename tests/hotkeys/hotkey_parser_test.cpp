/*
 * Checks parse_hotkey against fixed tables. Accepted combinations must give the right modifier
 * bits, the key in its listed spelling and the text exactly as written. Refused combinations must
 * fail with the exact error message. A last test requires each name from hotkey_key_names to be
 * listed once and to parse back as itself after "Ctrl+".
 */
#include "hotkeys/hotkey_parser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillet {
namespace {

struct Accepted {
  const char* text;
  unsigned modifiers;
  const char* key;
};

// The cases show modifiers matched regardless of case and order, key names brought to one spelling
// ("pagedown" to "PageDown", "b" to "B"), and a lone key giving modifiers 0.
TEST(HotkeyParser, ReadsModifiersAndTheKey) {
  const Accepted cases[] = {
      {"Ctrl+Shift+Space", kHotkeyControl | kHotkeyShift, "Space"},
      {"Ctrl+Shift+B", kHotkeyControl | kHotkeyShift, "B"},
      {"Shift+Ctrl+B", kHotkeyControl | kHotkeyShift, "B"},
      {"ctrl+shift+b", kHotkeyControl | kHotkeyShift, "B"},
      {"CTRL+SPACE", kHotkeyControl, "Space"},
      {"Alt+F4", kHotkeyAlt, "F4"},
      {"Super+Alt+Ctrl+Shift+F12", kHotkeyControl | kHotkeyShift | kHotkeyAlt | kHotkeySuper,
       "F12"},
      {"Super+9", kHotkeySuper, "9"},
      {"Ctrl+pagedown", kHotkeyControl, "PageDown"},
      {"Escape", 0, "Escape"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_hotkey(c.text);
    // Stops at the first case that fails to parse and reports the parser's own message.
    ASSERT_TRUE(parsed.is_ok()) << c.text << ": " << parsed.message();
    EXPECT_EQ(parsed.value().modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed.value().key, c.key) << c.text;
    EXPECT_EQ(parsed.value().text, c.text) << "kept as written";
  }
}

struct Refused {
  const char* text;
  const char* error;
};

TEST(HotkeyParser, RefusesWhatIsNotOneCombination) {
  // Messages are compared whole, so any change of wording in the parser breaks these cases. The
  // cases also show that spaces around names are not trimmed and that an empty piece is reported
  // wherever it falls.
  const Refused cases[] = {
      {"", "hotkey combination is empty"},
      {"Ctrl+Shift", "no key after the modifiers in hotkey combination \"Ctrl+Shift\""},
      {"Ctrl+Shift+Spcae", "unknown key name \"Spcae\" in hotkey combination \"Ctrl+Shift+Spcae\""},
      {"Control+B", "unknown key name \"Control\" in hotkey combination \"Control+B\""},
      {"Ctrl+ B", "unknown key name \" B\" in hotkey combination \"Ctrl+ B\""},
      {"Ctrl+A+B",
       "second key \"B\" in hotkey combination \"Ctrl+A+B\"; only one key may follow the "
       "modifiers"},
      {"B+Ctrl", "modifier \"Ctrl\" after the key in hotkey combination \"B+Ctrl\""},
      {"Ctrl+B+Shift", "modifier \"Shift\" after the key in hotkey combination \"Ctrl+B+Shift\""},
      {"Ctrl+ctrl+B", "modifier \"ctrl\" given twice in hotkey combination \"Ctrl+ctrl+B\""},
      {"Ctrl++B", "empty name in hotkey combination \"Ctrl++B\""},
      {"Ctrl+B+", "empty name in hotkey combination \"Ctrl+B+\""},
      {"+B", "empty name in hotkey combination \"+B\""},
      {"+", "empty name in hotkey combination \"+\""},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_hotkey(c.text);
    ASSERT_FALSE(parsed.is_ok()) << c.text;
    EXPECT_EQ(parsed.message(), c.error);
  }
}

TEST(HotkeyParser, EveryKeyNameReadsBackAsItself) {
  std::set<std::string_view> seen;
  for (const auto name : hotkey_key_names()) {
    EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
    // The key must come back exactly as listed, so the list has to use the parser's own spelling
    // of each name.
    const auto parsed = parse_hotkey("Ctrl+" + std::string(name));
    ASSERT_TRUE(parsed.is_ok()) << name;
    EXPECT_EQ(parsed.value().key, name);
  }
  // Guards against an empty or cut-short list, for which the loop above would pass without
  // checking anything.
  EXPECT_TRUE(seen.count("Space") && seen.count("B"));
}

}  // namespace
}  // namespace quillet
