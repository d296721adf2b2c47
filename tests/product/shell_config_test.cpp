#include "product/shell_config.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>

#include "product/version.h"

namespace quillet {
namespace {

const WindowConfig& window(const char* label) {
  for (const auto& window_config : shell_config().windows) {
    if (window_config.label == label) return window_config;
  }
  throw std::logic_error(std::string("no window ") + label);
}

TEST(ShellConfig, TheVersionIsTheProjects) {
  // Written by CMake from project(VERSION), apart from the generated header.
  EXPECT_EQ(shell_config().version, QUILLET_PROJECT_VERSION);
  EXPECT_STREQ(kVersion, QUILLET_PROJECT_VERSION);
}

TEST(ShellConfig, TheNamesServeWhereTheyAreUsed) {
  const auto& config = shell_config();
  // The identifier is owned on the session bus and names the data folder: a well-known bus name
  // of two or more elements, and one path segment.
  EXPECT_TRUE(std::regex_match(
      config.identifier, std::regex("[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+")))
      << config.identifier;
  EXPECT_LE(config.identifier.size(), 255u);
  // The program's name is a file name: of the start-on-login entry, of the binary.
  EXPECT_TRUE(std::regex_match(config.product_name, std::regex("[a-z][a-z0-9-]*")))
      << config.product_name;
  EXPECT_FALSE(config.description.empty());
  // The page the build makes, served for every window.
  EXPECT_EQ(config.page, "index.html");
  EXPECT_FALSE(config.content_security_policy.has_value());
}

TEST(ShellConfig, TheBoardComesFirstAndEachWindowOnce) {
  const auto& windows = shell_config().windows;
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].label, kBoardLabel);
  EXPECT_EQ(windows[1].label, kQuickEntryLabel);
  std::set<std::string> titles;
  for (const auto& window_config : windows) {
    EXPECT_FALSE(window_config.title.empty()) << window_config.label;
    EXPECT_TRUE(titles.insert(window_config.title).second) << "windows told apart by title";
  }
}

TEST(ShellConfig, BoardAndQuickEntryDifferWhereTheyShould) {
  const auto& board = window(kBoardLabel);
  const auto& entry = window(kQuickEntryLabel);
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
}

TEST(ShellConfig, SizesTheWindowSystemCanHonour) {
  const auto& board = window(kBoardLabel);
  const auto& entry = window(kQuickEntryLabel);
  // The board opens at a size its own minimum allows; the entry, fixed, needs none.
  ASSERT_TRUE(board.min_size.has_value());
  EXPECT_GT(board.min_size->width, 0);
  EXPECT_GT(board.min_size->height, 0);
  EXPECT_LE(board.min_size->width, board.size.width);
  EXPECT_LE(board.min_size->height, board.size.height);
  EXPECT_FALSE(entry.min_size.has_value());
  // The entry is one line: lower than the board, and than the board can be made.
  EXPECT_GT(entry.size.width, 0);
  EXPECT_GT(entry.size.height, 0);
  EXPECT_LT(entry.size.height, board.min_size->height);
}

TEST(ShellConfig, PropertiesBothWindowsShare) {
  for (const auto& window_config : shell_config().windows) {
    SCOPED_TRACE(window_config.label);
    EXPECT_EQ(window_config.page, shell_config().page);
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
