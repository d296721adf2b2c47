#include "commands/host_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/assembly.h"
#include "commands/host_actions.h"
#include "fakes/fake_platform_services.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using testing::FakeWindow;
using ::testing::IsEmpty;

class HostCommands : public ::testing::Test {
 protected:
  HostCommands() : app(shell_config(), fakes.services()) {
    for (const auto& window_spec : shell_config().windows)
      (void)fakes.shell.create_window(window_spec);
    install_host_commands(app);
    connect_application(app);
    app.events.mark_ready("main");
    app.events.mark_ready("entry");
    fakes.shell.journal.clear();
  }

  std::string call(const std::string& name, const nlohmann::json& args) {
    std::string out = "<no reply>";
    const bool handled = app.dispatcher.dispatch(
        name, args,
        CommandReply{[&](const nlohmann::json& v) { out = "ok " + v.dump(); },
                     [&](const std::string& e) { out = "error " + e; }});
    return handled ? out : "<not handled>";
  }
  FakeWindow& board() { return static_cast<FakeWindow&>(*fakes.shell.find_window("main")); }

  testing::FakePlatformServices fakes;
  Application app;
};

TEST_F(HostCommands, PinModeTransitions) {
  struct Step {
    const char* mode;
    std::vector<std::string> window_ops;
  };
  const Step steps[] = {
      {"none", {}},
      {"top", {"keep_above on main"}},
      {"top", {}},
      {"desktop", {"keep_above off main", "lower main"}},
      {"desktop", {"lower main"}},
      {"top", {"keep_above on main"}},
      {"none", {"keep_above off main"}},
      {"desktop", {"lower main"}},
      {"none", {}},
      {"TOP", {}},
      {"", {}},
  };
  for (const auto& step : steps) {
    fakes.shell.journal.clear();
    board().received.clear();
    EXPECT_EQ(call("set_pin_mode", {{"mode", step.mode}}), "ok null") << step.mode;
    EXPECT_EQ(fakes.shell.journal, step.window_ops) << step.mode;
    EXPECT_EQ(app.pin_state.get(), step.mode);
    // Every change ends click-through and tells the board so.
    EXPECT_THAT(board().received,
                ElementsAre(std::pair<std::string, std::string>{"click-through-changed", "false"}));
  }
}

TEST_F(HostCommands, ArgumentErrorsNameCommandAndKeyAndChangeNothing) {
  const std::tuple<const char*, nlohmann::json, const char*> cases[] = {
      {"set_pin_mode", nlohmann::json::object(), "error set_pin_mode: missing argument \"mode\""},
      {"set_pin_mode", {{"mode", 1}}, "error set_pin_mode: argument \"mode\" must be a string"},
      {"set_pin_mode", {{"Mode", "top"}}, "error set_pin_mode: missing argument \"mode\""},
      {"set_click_through",
       {{"enable", "yes"}},
       "error set_click_through: argument \"enable\" must be a boolean"},
      {"set_click_through", nlohmann::json::object(),
       "error set_click_through: missing argument \"enable\""},
  };
  for (const auto& [name, args, reply] : cases) EXPECT_EQ(call(name, args), reply) << args;
  EXPECT_THAT(fakes.shell.journal, IsEmpty());
  EXPECT_THAT(board().received, IsEmpty());
  EXPECT_EQ(app.pin_state.get(), "");
}

TEST_F(HostCommands, UnknownNamesAreNotHandled) {
  for (const char* name : {"show_main", "quit", "Set_Pin_Mode", "set_pin_mode "}) {
    EXPECT_EQ(call(name, nlohmann::json::object()), "<not handled>") << name;
  }
}

TEST_F(HostCommands, WithoutTheBoard) {
  testing::FakePlatformServices empty;
  Application bare(shell_config(), empty.services());
  install_host_commands(bare);
  for (const auto& [name, args] :
       {std::pair<const char*, nlohmann::json>{"set_pin_mode", {{"mode", "top"}}},
        {"set_click_through", {{"enable", true}}}}) {
    std::string out;
    bare.dispatcher.dispatch(name, args,
                             CommandReply{[&](const nlohmann::json&) { out = "ok"; },
                                          [&](const std::string& e) { out = e; }});
    EXPECT_EQ(out, "main window not found");
  }
  EXPECT_FALSE(bare.click_through.click_through_enabled);
  EXPECT_EQ(bare.pin_state.get(), "");
}

TEST_F(HostCommands, ARefusedWindowRequestFailsTheCommandWithItsText) {
  board().refuse["set_keep_above"] = "window manager said no";
  EXPECT_EQ(call("set_pin_mode", {{"mode", "top"}}), "error window manager said no");
  EXPECT_EQ(app.pin_state.get(), "");
  EXPECT_THAT(board().received, IsEmpty());

  board().refuse["set_input_passthrough"] = "no input shapes";
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "error no input shapes");
  EXPECT_FALSE(app.click_through.click_through_enabled);
  EXPECT_FALSE(app.click_through.hover_watcher_running);
}

TEST_F(HostCommands, ClickThroughOnStartsOneWatcherAndOffEndsIt) {
  fakes.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_TRUE(board().passthrough);
  EXPECT_TRUE(app.click_through.hover_watcher_running);
  EXPECT_THAT(fakes.shell.journal, ElementsAre("passthrough on main"));

  EXPECT_EQ(call("set_click_through", {{"enable", false}}), "ok null");
  EXPECT_FALSE(board().passthrough);
  app.hover_watcher.stop_and_wait();
  EXPECT_FALSE(app.click_through.hover_watcher_running);
  fakes.main_thread.run_pending();  // the watcher's end step
  EXPECT_FALSE(board().passthrough);
  // The page that asked knows already: no event.
  EXPECT_THAT(board().received, IsEmpty());
}

TEST(HostCommandsLifetime, TheApplicationCanEndWhileClickThroughIsOn) {
  // The watcher thread uses the application; ending it must wait for the watcher, not leave it
  // polling freed state (the sanitizer run catches that).
  testing::FakePlatformServices fakes;
  fakes.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  {
    Application app(shell_config(), fakes.services());
    for (const auto& window_spec : shell_config().windows)
      (void)fakes.shell.create_window(window_spec);
    install_host_commands(app);
    std::string out;
    app.dispatcher.dispatch("set_click_through", {{"enable", true}},
                            CommandReply{[&](const nlohmann::json&) { out = "ok"; },
                                         [&](const std::string& e) { out = e; }});
    ASSERT_EQ(out, "ok");
    while (fakes.probes.polls() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(fakes.probes.polls(), 2);
}

TEST_F(HostCommands, SettingAPinModeEndsClickThrough) {
  fakes.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  ASSERT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_EQ(call("set_pin_mode", {{"mode", "top"}}), "ok null");
  EXPECT_FALSE(app.click_through.click_through_enabled);
  EXPECT_FALSE(board().passthrough);
  EXPECT_THAT(board().received,
              ElementsAre(std::pair<std::string, std::string>{"click-through-changed", "false"}));
}

TEST_F(HostCommands, SetAutostartSwitchesStartOnLoginAndReportsItsFailures) {
  EXPECT_EQ(call("set_autostart", {{"enable", true}}), "ok null");
  EXPECT_TRUE(fakes.autostart.enabled);
  EXPECT_EQ(call("set_autostart", {{"enable", false}}), "ok null");
  EXPECT_FALSE(fakes.autostart.enabled);
  fakes.autostart.enable_error = "Access is denied. (0x80070005)";
  EXPECT_EQ(call("set_autostart", {{"enable", true}}), "error Access is denied. (0x80070005)");
  EXPECT_EQ(call("set_autostart", {{"enable", 1}}),
            "error set_autostart: argument \"enable\" must be a boolean");
  EXPECT_EQ(fakes.autostart.calls, (std::vector<std::string>{"enable", "disable", "enable"}));
  EXPECT_THAT(fakes.shell.journal, IsEmpty());
}

class HostActions : public HostCommands {};

TEST_F(HostActions, ToggleBoard) {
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
    board().visible = c.visible;
    board().facts_value.focused = c.focused;
    fakes.shell.journal.clear();
    toggle_board(app);
    EXPECT_EQ(fakes.shell.journal, c.ops) << c.visible << c.focused;
  }
}

TEST_F(HostActions, ShowQuickEntryShowsAndFocusesWithoutMovingIt) {
  show_quick_entry(app);
  EXPECT_THAT(fakes.shell.journal, ElementsAre("show entry", "present entry"));
}

TEST_F(HostActions, RestoreInteractionClearsClickThroughAndTellsTheBoardOnly) {
  app.click_through.click_through_enabled = true;
  (void)app.requests.set_mouse_passthrough(board(), true);
  restore_interaction(app);
  EXPECT_FALSE(app.click_through.click_through_enabled);
  EXPECT_FALSE(board().passthrough);
  EXPECT_THAT(board().received,
              ElementsAre(std::pair<std::string, std::string>{"click-through-changed", "false"}));
  auto& entry = static_cast<FakeWindow&>(*fakes.shell.find_window("entry"));
  EXPECT_THAT(entry.received, IsEmpty());
}

TEST_F(HostActions, WindowEventRules) {
  auto& entry = static_cast<FakeWindow&>(*fakes.shell.find_window("entry"));
  entry.visible = true;
  fakes.shell.send("entry", WindowEvent::FocusLost);
  EXPECT_FALSE(entry.visible);
  EXPECT_THAT(board().received,
              ElementsAre(std::pair<std::string, std::string>{"tasks-changed", "null"}));

  struct Case {
    const char* pin;
    bool pushed;
  };
  for (const Case c :
       {Case{"", false}, Case{"top", false}, Case{"Desktop", false}, Case{"desktop", true}}) {
    app.pin_state.set(c.pin);
    fakes.shell.journal.clear();
    fakes.shell.send("main", WindowEvent::FocusLost);
    EXPECT_EQ(fakes.shell.journal,
              c.pushed ? std::vector<std::string>{"lower main"} : std::vector<std::string>{})
        << c.pin;
  }
}

}  // namespace
}  // namespace quillet
