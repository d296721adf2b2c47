/*
 * Checks that portal_trigger turns modifier flags and a key name into trigger text: modifiers in
 * capitals joined by plus signs, then the key symbol, with letters lowercased and key names such
 * as PageDown or Enter mapped to their symbol names.
 */
#include "platform/linux/hotkeys/portal_trigger.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(PortalTriggerTest, ModifiersInCapitalsThenTheKeySymbol) {
  struct Case {
    unsigned modifiers;
    const char* key;
    const char* trigger;
  };
  const Case cases[] = {
      {kHotkeyControl | kHotkeyShift, "Space", "CTRL+SHIFT+space"},
      {kHotkeyControl | kHotkeyShift, "B", "CTRL+SHIFT+b"},
      {kHotkeyAlt | kHotkeySuper, "F5", "ALT+LOGO+F5"},
      {kHotkeyControl, "PageDown", "CTRL+Page_Down"},
      {kHotkeyShift, "Enter", "SHIFT+Return"},
      {0, "Backspace", "BackSpace"},
      {kHotkeyControl, "7", "CTRL+7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portal_trigger({c.modifiers, c.key, ""}), c.trigger) << c.key;
  }
}

}  // namespace
}  // namespace quillet
