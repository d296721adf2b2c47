#include "tray/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

using ::testing::ElementsAre;
using Kind = TrayEntryKind;

TEST(TrayMenu, SevenEntriesInDisplayOrderWithTheirIdsAndTexts) {
  const TrayMenu menu(false);
  EXPECT_THAT(
      menu.entries(),
      ElementsAre(TrayMenuEntry{Kind::Item, "show_main", "显示 / 隐藏看板", false},
                  TrayMenuEntry{Kind::Item, "quick_entry", "快速录入 (Ctrl+Shift+Space)", false},
                  TrayMenuEntry{Kind::Separator, "", "", false},
                  TrayMenuEntry{Kind::Item, "restore_window", "恢复窗口交互（取消穿透）", false},
                  TrayMenuEntry{Kind::CheckItem, "autostart", "开机自启", false},
                  TrayMenuEntry{Kind::Separator, "", "", false},
                  TrayMenuEntry{Kind::Item, "quit", "退出", false}));
}

TEST(TrayMenu, TextsUseTheExactSpacesAndParentheses) {
  const TrayMenu menu(false);
  const auto& entries = menu.entries();
  // ASCII spaces around the slash; an ASCII space before ASCII parentheses; full-width
  // parentheses (U+FF08, U+FF09) with nothing before them.
  EXPECT_EQ(entries[0].text,
            "\xe6\x98\xbe\xe7\xa4\xba / \xe9\x9a\x90\xe8\x97\x8f\xe7\x9c\x8b\xe6\x9d\xbf");
  EXPECT_TRUE(entries[1].text.ends_with(" (Ctrl+Shift+Space)"));
  EXPECT_EQ(entries[3].text.find("\xef\xbc\x88"), 18u);  // right after six CJK characters
  EXPECT_TRUE(entries[3].text.ends_with("\xef\xbc\x89"));
  EXPECT_EQ(entries[3].text.find(' '), std::string::npos);
}

TEST(TrayMenu, TheCheckItemStartsWithTheGivenMark) {
  EXPECT_TRUE(TrayMenu(true).entries()[4].checked);
  EXPECT_FALSE(TrayMenu(false).entries()[4].checked);
}

TEST(TrayMenu, FlippingTurnsOnlyTheCheckItemEachTime) {
  TrayMenu menu(false);
  EXPECT_EQ(menu.flip_check("autostart"), true);
  EXPECT_EQ(menu.flip_check("autostart"), false);
  EXPECT_EQ(menu.flip_check("autostart"), true);
  EXPECT_TRUE(menu.entries()[4].checked);
  for (const char* other :
       {"show_main", "quick_entry", "restore_window", "quit", "", "Autostart"}) {
    EXPECT_EQ(menu.flip_check(other), std::nullopt) << other;
  }
  EXPECT_TRUE(menu.entries()[4].checked);
}

}  // namespace
}  // namespace quillet
