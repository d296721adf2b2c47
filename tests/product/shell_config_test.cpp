#include "product/shell_config.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(ShellConfig, Identity) {
  const auto& config = shell_config();
  EXPECT_EQ(config.product_name, "quillet");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.quillhaus.app");
  EXPECT_EQ(config.description, "Quillet：紧凑看板 + 快速录入 + 自动顺延");
  EXPECT_EQ(config.page, "index.html");
  EXPECT_FALSE(config.content_security_policy.has_value());
  ASSERT_EQ(config.windows.size(), 2u);
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_EQ(config.windows[1].label, "entry");
}

TEST(ShellConfig, BoardAndQuickEntryDifferWhereTheyShould) {
  const auto& board = shell_config().windows[0];
  const auto& entry = shell_config().windows[1];
  struct Row {
    const char* property;
    bool board, entry;
  };
  const Row rows[] = {
      {"visible", board.visible, entry.visible},
      {"resizable", board.resizable, entry.resizable},
      {"always_on_top", board.always_on_top, entry.always_on_top},
      {"skip_taskbar", board.skip_taskbar, entry.skip_taskbar},
  };
  const Row expected[] = {
      {"visible", true, false},
      {"resizable", true, false},
      {"always_on_top", false, true},
      {"skip_taskbar", false, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].board, expected[i].board) << rows[i].property;
    EXPECT_EQ(rows[i].entry, expected[i].entry) << rows[i].property;
  }
  EXPECT_EQ(board.title, "Quillet");
  EXPECT_EQ(entry.title, "快速录入");
  EXPECT_EQ(board.size, (LogicalSize{340, 540}));
  EXPECT_EQ(entry.size, (LogicalSize{340, 68}));
  EXPECT_EQ(board.min_size, (LogicalSize{300, 380}));
  EXPECT_FALSE(entry.min_size.has_value());
}

TEST(ShellConfig, PropertiesBothWindowsShare) {
  for (const auto& window_config : shell_config().windows) {
    SCOPED_TRACE(window_config.label);
    EXPECT_EQ(window_config.page, "index.html");
    EXPECT_FALSE(window_config.max_size.has_value());
    EXPECT_TRUE(window_config.centered);
    EXPECT_TRUE(window_config.create_at_startup);
    EXPECT_FALSE(window_config.decorations);
    EXPECT_TRUE(window_config.maximizable && window_config.minimizable && window_config.closable);
    EXPECT_FALSE(window_config.always_on_bottom);
    EXPECT_TRUE(window_config.shadow);
    EXPECT_FALSE(window_config.transparent);
    EXPECT_TRUE(window_config.focus_on_show && window_config.focusable);
    EXPECT_FALSE(window_config.fullscreen || window_config.maximized ||
                 window_config.content_protected || window_config.visible_on_all_workspaces);
    EXPECT_EQ(window_config.theme, ColorTheme::FollowSystem);
    EXPECT_FALSE(window_config.background_color || window_config.user_agent ||
                 window_config.additional_browser_args);
  }
}

}  // namespace
}  // namespace quillet
