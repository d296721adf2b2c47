/*
 * Tests the two tray dispatch functions on their own. handle_tray_menu maps exactly five menu ids
 * to host actions, and handle_tray_click toggles the board only on a left-button click release.
 * Each case gets a fresh fake, so recorded calls never carry over.
 */
#include "tray/tray_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_host_actions.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(HandleTrayMenu, EachIdRunsItsAction) {
  const std::pair<const char*, const char*> cases[] = {
      {"quit", "quit_app"},
      {"show_main", "toggle_board"},
      {"autostart", "toggle_autostart"},
      {"quick_entry", "show_quick_entry"},
      {"restore_window", "restore_interaction"},
  };
  for (const auto& [id, action] : cases) {
    testing::FakeHostActions actions;
    handle_tray_menu(actions, id);
    EXPECT_THAT(actions.calls, ElementsAre(action)) << id;
  }
}

TEST(HandleTrayMenu, AnyOtherIdDoesNothing) {
  // Ids that differ by case, by surrounding spaces or by a trailing newline, the tray's own id,
  // the empty separator id and the action names themselves are all ignored, so matching is exact.
  for (const char* id : {"", "Quit", "QUIT", "quit ", " quit", "show", "show_main\n", "main-tray",
                         "set_pin_mode", "toggle_board"}) {
    testing::FakeHostActions actions;
    handle_tray_menu(actions, id);
    EXPECT_THAT(actions.calls, IsEmpty()) << id;
  }
}

TEST(HandleTrayClick, OnlyALeftButtonReleaseTogglesTheBoard) {
  using K = TrayEventKind;
  using B = TrayButton;
  using S = TrayButtonState;
  // Only the first row toggles; each other row changes its kind, button or state, including a left
  // DoubleClick release.
  const std::pair<TrayIconEvent, bool> cases[] = {
      {{K::Click, B::Left, S::Released}, true},
      {{K::Click, B::Left, S::Pressed}, false},
      {{K::Click, B::Right, S::Released}, false},
      {{K::Click, B::Right, S::Pressed}, false},
      {{K::Click, B::Middle, S::Released}, false},
      {{K::DoubleClick, B::Left, S::Released}, false},
      {{K::DoubleClick, B::Left, S::Pressed}, false},
      {{K::DoubleClick, B::Right, S::Released}, false},
      {{K::PointerEntered, B::Left, S::Released}, false},
      {{K::PointerMoved, B::Left, S::Released}, false},
      {{K::PointerLeft, B::Left, S::Released}, false},
  };
  for (const auto& [event, toggles] : cases) {
    testing::FakeHostActions actions;
    handle_tray_click(actions, event);
    // Kind, button and state print as integers so a failing row can be told apart.
    EXPECT_EQ(actions.calls.size(), toggles ? 1u : 0u)
        << int(event.kind) << " " << int(event.button) << " " << int(event.state);
    if (toggles) {
      EXPECT_THAT(actions.calls, ElementsAre("toggle_board"));
    }
  }
}

TEST(HandleTrayClick, ADoubleClickTogglesOncePerRelease) {
  using K = TrayEventKind;
  testing::FakeHostActions actions;
  const auto left = [](K kind, TrayButtonState state) {
    return TrayIconEvent{kind, TrayButton::Left, state};
  };
  // Press, release (toggle), press, double-click press, release (toggle): two toggles, one per
  // Click release, and the DoubleClick event adds none.
  for (const auto& event :
       {left(K::Click, TrayButtonState::Pressed), left(K::Click, TrayButtonState::Released),
        left(K::Click, TrayButtonState::Pressed), left(K::DoubleClick, TrayButtonState::Pressed),
        left(K::Click, TrayButtonState::Released)}) {
    handle_tray_click(actions, event);
  }
  EXPECT_THAT(actions.calls, ElementsAre("toggle_board", "toggle_board"));
}

}  // namespace
}  // namespace quillet
