/*
 * Checks ShellActions through the HostActions interface on a HostRig: toggling and showing
 * windows, ending click-through, switching autostart, and the order of steps at exit. Window work
 * is seen in the shell journal, page events in the fake event list, and process ends in the rig's
 * ended_with list.
 */
#include "commands/shell_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/host_rig.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Sent = testing::FakePageEvents::Sent;

class Actions : public ::testing::Test {
 protected:
  testing::HostRig rig;
  HostActions& actions = rig.actions;
};

// Only a board that is both visible and focused is hidden; otherwise it is shown and presented,
// even when it is already visible.
TEST_F(Actions, ToggleBoard) {
  struct Case {
    bool visible;
    bool focused;
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {false, false, {"show main", "present main"}},
      {true, false, {"show main", "present main"}},
      {true, true, {"hide main"}},
  };
  for (const auto& c : cases) {
    rig.board().visible = c.visible;
    rig.board().facts_value.focused = c.focused;
    rig.shell.journal.clear();
    actions.toggle_board();
    EXPECT_EQ(rig.shell.journal, c.ops) << c.visible << c.focused;
  }
}

TEST_F(Actions, ShowQuickEntryShowsAndFocusesWithoutMovingIt) {
  actions.show_quick_entry();
  EXPECT_THAT(rig.shell.journal, ElementsAre("show entry", "present entry"));
}

TEST_F(Actions, RestoreInteractionClearsClickThroughAndTellsTheBoardOnly) {
  rig.click_through.click_through_enabled = true;
  (void)rig.requests.set_mouse_passthrough(rig.board(), true);
  actions.restore_interaction();
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_FALSE(rig.board().passthrough);
  EXPECT_THAT(rig.events.sent, ElementsAre(Sent{"main", "click-through-changed", "false"}));
}

// With no windows the window actions do nothing, yet restore still clears the flag and sends the
// event to the board's label.
TEST(ActionsWithoutWindows, DoNothingButRestoreStillClearsAndTells) {
  testing::HostRig rig(false);
  rig.click_through.click_through_enabled = true;
  rig.actions.toggle_board();
  rig.actions.show_quick_entry();
  rig.actions.restore_interaction();
  EXPECT_THAT(rig.shell.journal, IsEmpty());
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_THAT(rig.events.sent, ElementsAre(Sent{"main", "click-through-changed", "false"}));
}

// Each toggle queries the current state first and then asks for the opposite.
TEST_F(Actions, ToggleAutostartFlipsStartOnLogin) {
  actions.toggle_autostart();
  EXPECT_TRUE(rig.autostart.enabled);
  actions.toggle_autostart();
  EXPECT_FALSE(rig.autostart.enabled);
  EXPECT_EQ(rig.autostart.calls, (std::vector<std::string>{"query", "enable", "query", "disable"}));
}

// Steps added with on_exit run before both windows are hidden.
TEST_F(Actions, CleanUpRunsItsStepsFirstThenHidesBothWindows) {
  rig.actions.on_exit([&] { rig.shell.journal.push_back("tray gone"); });
  rig.actions.clean_up_at_exit();
  EXPECT_THAT(rig.shell.journal, ElementsAre("tray gone", "hide main", "hide entry"));
}

// quit_app still asks the loop to exit, then cleans up by itself and ends the process with code 0
// through the rig's callback.
TEST_F(Actions, QuitWhenTheLoopCannotTakeTheRequestCleansUpAndEndsWithZero) {
  // The fake loop is not running, so the exit request cannot be delivered.
  actions.quit_app();
  EXPECT_THAT(rig.shell.journal, ElementsAre("exit 0", "hide main", "hide entry"));
  EXPECT_THAT(rig.ended_with, ElementsAre(0));
}

// Inside a running loop the exit request is taken, so no cleanup or process end follows here, and
// the later after_ready step never runs.
TEST_F(Actions, QuitInARunningLoopOnlyAsksTheLoopToEnd) {
  rig.shell.after_ready.push_back([&] { actions.quit_app(); });
  rig.shell.after_ready.push_back([&] { rig.shell.journal.push_back("still running"); });
  EXPECT_EQ(rig.shell.run([] {}), 0);
  EXPECT_THAT(rig.shell.journal, ElementsAre("loop started", "exit 0"));
  EXPECT_THAT(rig.ended_with, IsEmpty());
}

}  // namespace
}  // namespace quillet
