/*
 * Tests build_tray with a fake backend, autostart and host actions. It must show the icon with its
 * id, tooltip, title and menu, and start the check item from the queried start-on-login state. It
 * must return the backend's show error and route menu and icon events to host actions. It must
 * also flip the check mark itself before the action runs. The fakes record calls as strings, which
 * the tests compare in order.
 */
#include "tray/build_tray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/fake_autostart.h"
#include "fakes/fake_host_actions.h"
#include "fakes/fake_tray_backend.h"
#include "tray/tray_menu.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;

class BuildTray : public ::testing::Test {
 protected:
  // State set on the fixture's fakes before build() shapes the tray that gets built.
  Outcome build() { return build_tray(backend, autostart, actions); }

  testing::FakeTrayBackend backend;
  testing::FakeAutostart autostart;
  testing::FakeHostActions actions;
};

TEST_F(BuildTray, PutsUpTheIconWithItsPropertiesAndTheMenu) {
  ASSERT_TRUE(build().is_ok());
  ASSERT_TRUE(backend.shown.has_value());
  EXPECT_EQ(backend.shown->id, "main-tray");
  EXPECT_EQ(backend.shown->tooltip, "Quillet");
  EXPECT_EQ(backend.shown->title, "Quillet");
  EXPECT_EQ(backend.shown->menu, TrayMenu(false).entries());
  // The state is read once, before the icon goes up, and nothing is written.
  EXPECT_THAT(autostart.calls, ElementsAre("query"));
  EXPECT_THAT(backend.log, ElementsAre("show"));
}

TEST_F(BuildTray, TheCheckItemStartsMarkedOnlyWhenStartOnLoginIsOn) {
  struct Case {
    bool enabled;
    std::optional<std::string> query_error;
    bool marked;
  };
  // In the third case the query fails while the enabled flag reads true, and the mark stays off: a
  // failed query counts as off.
  const Case cases[] = {
      {true, std::nullopt, true}, {false, std::nullopt, false}, {true, "entry unreadable", false}};
  for (const auto& c : cases) {
    // A new backend per case keeps one case's icon out of the next, while the shared autostart
    // fake keeps piling up calls, hence three queries.
    testing::FakeTrayBackend fresh;
    autostart.enabled = c.enabled;
    autostart.query_error = c.query_error;
    ASSERT_TRUE(build_tray(fresh, autostart, actions).is_ok());
    EXPECT_EQ(fresh.checked("autostart"), c.marked) << c.enabled << c.query_error.has_value();
  }
  EXPECT_EQ(std::count(autostart.calls.begin(), autostart.calls.end(), "query"), 3);
}

TEST_F(BuildTray, ABackendThatCannotCreateTheIconFailsWithItsError) {
  backend.show_error = "no notification area";
  const auto built = build();
  ASSERT_FALSE(built.is_ok());
  EXPECT_EQ(built.message(), "no notification area");
}

TEST_F(BuildTray, MenuEntriesAndIconClicksReachTheActions) {
  ASSERT_TRUE(build().is_ok());
  // "nothing" maps to no action; of the icon events only the left release toggles, so five calls
  // are expected.
  for (const char* id : {"show_main", "quick_entry", "restore_window", "quit", "nothing"}) {
    backend.on_menu(id);
  }
  backend.on_icon({TrayEventKind::Click, TrayButton::Right, TrayButtonState::Released});
  backend.on_icon({TrayEventKind::Click, TrayButton::Left, TrayButtonState::Released});
  EXPECT_THAT(actions.calls, ElementsAre("toggle_board", "show_quick_entry", "restore_interaction",
                                         "quit_app", "toggle_board"));
  // Only the check item's mark is ever set again.
  EXPECT_THAT(backend.log, ElementsAre("show"));
}

TEST_F(BuildTray, ChoosingStartOnLoginFlipsTheMarkBeforeTheActionRuns) {
  autostart.enabled = false;
  ASSERT_TRUE(build().is_ok());
  std::vector<bool> mark_during_action;
  // Records the mark as the action sees it, then really toggles the fake, to show the mark was
  // flipped before the action ran.
  actions.also = [&](const std::string&) {
    mark_during_action.push_back(backend.checked("autostart"));
    toggle_autostart(autostart);
  };
  backend.on_menu("autostart");
  EXPECT_TRUE(backend.checked("autostart"));
  EXPECT_TRUE(autostart.enabled);
  backend.on_menu("autostart");
  EXPECT_FALSE(backend.checked("autostart"));
  EXPECT_FALSE(autostart.enabled);
  EXPECT_THAT(mark_during_action, ElementsAre(true, false));
  EXPECT_THAT(backend.log,
              ElementsAre("show", "set_checked autostart on", "set_checked autostart off"));
}

TEST_F(BuildTray, TheMarkFollowsTheClicksNotTheSystemAfterAFailedWrite) {
  autostart.enabled = false;
  // Enabling fails, so after the click the system stays off while the mark shows on.
  autostart.enable_error = "read-only folder";
  ASSERT_TRUE(build().is_ok());
  actions.also = [&](const std::string&) { toggle_autostart(autostart); };
  backend.on_menu("autostart");
  EXPECT_TRUE(backend.checked("autostart"));
  EXPECT_FALSE(autostart.enabled);
  EXPECT_THAT(actions.calls, ElementsAre("toggle_autostart"));
}

}  // namespace
}  // namespace quillet
