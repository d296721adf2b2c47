/*
 * Checks TrayMenu's entries: their kinds, exact texts and display order, and that each id goes
 * through handle_tray_menu to the expected action. It also checks that ids and texts are unique,
 * and how the check item's mark starts and flips. check_item finds the first check item, so tests
 * need not spell out its id.
 */
#include "tray/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "fakes/fake_host_actions.h"
#include "tray/tray_handlers.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = TrayEntryKind;

// The user's words are the contract here, down to the ASCII and full-width spaces and
// parentheses: each entry in display order, and what choosing it does.
TEST(TrayMenu, EachEntryInDisplayOrderSaysWhatItDoesAndDoesIt) {
  struct Row {
    Kind kind;
    const char* text;
    const char* action;  // null: a separator, which does nothing
  };
  const Row rows[] = {
      {Kind::Item, "显示 / 隐藏看板", "toggle_board"},
      {Kind::Item, "快速录入 (Ctrl+Shift+Space)", "show_quick_entry"},
      {Kind::Separator, "", nullptr},
      {Kind::Item, "恢复窗口交互（取消穿透）", "restore_interaction"},
      {Kind::CheckItem, "开机自启", "toggle_autostart"},
      {Kind::Separator, "", nullptr},
      {Kind::Item, "退出", "quit_app"},
  };
  const TrayMenu menu(false);
  // The size is asserted first so the indexed loop below cannot read past the entries.
  ASSERT_EQ(menu.entries().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& entry = menu.entries()[i];
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(entry.kind, rows[i].kind);
    EXPECT_EQ(entry.text, rows[i].text);
    testing::FakeHostActions actions;
    handle_tray_menu(actions, entry.id);
    if (rows[i].action == nullptr) {
      // Separators carry the empty id, which the handler ignores.
      EXPECT_EQ(entry.id, "");
      EXPECT_THAT(actions.calls, IsEmpty());
    } else {
      EXPECT_THAT(actions.calls, ElementsAre(rows[i].action));
    }
  }
}

TEST(TrayMenu, NoTwoEntriesShareAnIdOrWords) {
  std::set<std::string> ids, texts;
  const TrayMenu menu(false);
  for (const auto& entry : menu.entries()) {
    // Separators are skipped because their ids and texts are empty.
    if (entry.kind == Kind::Separator) continue;
    EXPECT_FALSE(entry.id.empty());
    EXPECT_FALSE(entry.text.empty());
    EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
    EXPECT_TRUE(texts.insert(entry.text).second) << entry.text;
  }
}

const TrayMenuEntry& check_item(const TrayMenu& menu) {
  for (const auto& entry : menu.entries()) {
    if (entry.kind == Kind::CheckItem) return entry;
  }
  // Throws rather than return a reference to nothing; gtest reports the exception as a test
  // failure.
  throw std::logic_error("the menu has no check item");
}

TEST(TrayMenu, TheCheckItemStartsWithTheGivenMark) {
  EXPECT_TRUE(check_item(TrayMenu(true)).checked);
  EXPECT_FALSE(check_item(TrayMenu(false)).checked);
  for (const bool mark : {true, false}) {
    const TrayMenu menu(mark);
    for (const auto& entry : menu.entries()) {
      if (entry.kind != Kind::CheckItem) {
        EXPECT_FALSE(entry.checked) << entry.id;
      }
    }
  }
}

TEST(TrayMenu, FlippingTurnsOnlyTheCheckItemEachTime) {
  TrayMenu menu(false);
  const std::string id = check_item(menu).id;
  // flip_check returns the new mark for the check item's id, so three flips from false give true,
  // false, true.
  EXPECT_EQ(menu.flip_check(id), true);
  EXPECT_EQ(menu.flip_check(id), false);
  EXPECT_EQ(menu.flip_check(id), true);
  EXPECT_TRUE(check_item(menu).checked);
  for (const char* other :
       {"show_main", "quick_entry", "restore_window", "quit", "", "Autostart"}) {
    // Any other id, including a different casing, returns nullopt and leaves the mark as it was,
    // which the next check confirms.
    EXPECT_EQ(menu.flip_check(other), std::nullopt) << other;
  }
  EXPECT_TRUE(check_item(menu).checked);
}

}  // namespace
}  // namespace quillet
