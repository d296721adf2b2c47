/*
 * Checks the host commands set_pin_mode, set_click_through and set_autostart as
 * install_host_commands registers them on a HostRig of fake windows, shell, pointer probes and
 * autostart. The call helper turns each dispatch into one text, so a test can compare a success
 * value, an error text or an unhandled name as plain strings. Pin mode and click-through share
 * state: a change of pin mode ends click-through and tells the board, while the same mode again
 * leaves it alone. Click-through runs a hover watcher thread that polls the pointer probes, and
 * the lifetime test checks that this thread ends with the rig.
 */
#include "commands/host_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "commands/host_rig.h"
#include "fakes/wait_for.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Sent = testing::FakePageEvents::Sent;

// The event sent to the board's page when a pin mode change ends click-through.
const Sent kClickThroughOff{"main", "click-through-changed", "false"};

// "ok <json>", "error <text>", or "<not handled>".
std::string call(const CommandDispatcher& dispatcher, const std::string& name,
                 const nlohmann::json& args) {
  // Stays "<no reply>" when the handler neither resolves nor rejects. An unknown name is reported
  // as "<not handled>" whatever the text holds.
  std::string out = "<no reply>";
  const bool handled =
      dispatcher.dispatch(name, args,
                          CommandReply{[&](const nlohmann::json& v) { out = "ok " + v.dump(); },
                                       [&](const std::string& e) { out = "error " + e; }});
  return handled ? out : "<not handled>";
}

class HostCommands : public ::testing::Test {
 protected:
  // Each test starts with the commands installed on a fresh rig, whose constructor has already
  // cleared the window journal.
  HostCommands() { install_host_commands(rig.dispatcher, rig.parts()); }

  std::string call(const std::string& name, const nlohmann::json& args) {
    return quillet::call(rig.dispatcher, name, args);
  }

  testing::HostRig rig;
};

// Each step starts with an empty journal and event list, so only that step's window work and
// events are compared. A mode other than none, top or desktop, such as TOP or the empty text, does
// no window work. changes is true where the effect differs from the step before, so none after
// desktop counts as a change even though no window call is made.
TEST_F(HostCommands, PinModeTransitions) {
  struct Step {
    const char* mode;
    std::vector<std::string> window_ops;
    bool changes;  // a mode with another effect than the one before
  };
  const Step steps[] = {
      {"none", {}, false},  // the empty text at start acts as "none" already
      {"top", {"keep_above on main"}, true},
      {"top", {}, false},
      {"desktop", {"keep_above off main", "lower main"}, true},
      {"desktop", {}, false},
      {"top", {"keep_above on main"}, true},
      {"none", {"keep_above off main"}, true},
      {"desktop", {"lower main"}, true},
      {"none", {}, true},
      {"TOP", {}, false},
      {"", {}, false},
  };
  for (const auto& step : steps) {
    rig.shell.journal.clear();
    rig.events.sent.clear();
    EXPECT_EQ(call("set_pin_mode", {{"mode", step.mode}}), "ok null") << step.mode;
    EXPECT_EQ(rig.shell.journal, step.window_ops) << step.mode;
    // The mode text is stored exactly as given, even one the command does not act on.
    EXPECT_EQ(rig.pin_state.get(), step.mode);
    // A change ends click-through and tells the board so; the same mode again does neither.
    if (step.changes) {
      EXPECT_THAT(rig.events.sent, ElementsAre(kClickThroughOff)) << step.mode;
    } else {
      EXPECT_THAT(rig.events.sent, IsEmpty()) << step.mode;
    }
  }
}

// Each malformed call must reject with the command and key named. Afterwards nothing has changed:
// no window work, no events, no pin mode, no click-through and no autostart call. Keys are matched
// case-sensitively, and a null value counts as present but not a string.
TEST_F(HostCommands, ArgumentErrorsNameCommandAndKeyAndChangeNothing) {
  const std::tuple<const char*, nlohmann::json, const char*> cases[] = {
      {"set_pin_mode", nlohmann::json::object(), "error set_pin_mode: missing argument \"mode\""},
      {"set_pin_mode", {{"mode", 1}}, "error set_pin_mode: argument \"mode\" must be a string"},
      {"set_pin_mode", {{"Mode", "top"}}, "error set_pin_mode: missing argument \"mode\""},
      {"set_pin_mode",
       {{"mode", nullptr}},
       "error set_pin_mode: argument \"mode\" must be a string"},
      {"set_click_through",
       {{"enable", "yes"}},
       "error set_click_through: argument \"enable\" must be a boolean"},
      {"set_click_through",
       {{"enable", 1}},
       "error set_click_through: argument \"enable\" must be a boolean"},
      {"set_click_through", nlohmann::json::object(),
       "error set_click_through: missing argument \"enable\""},
      // Not an object at all: every key is missing.
      {"set_click_through", nlohmann::json::array({true}),
       "error set_click_through: missing argument \"enable\""},
      {"set_autostart",
       {{"enable", 1}},
       "error set_autostart: argument \"enable\" must be a boolean"},
  };
  for (const auto& [name, args, reply] : cases) EXPECT_EQ(call(name, args), reply) << args;
  EXPECT_THAT(rig.shell.journal, IsEmpty());
  EXPECT_THAT(rig.events.sent, IsEmpty());
  EXPECT_EQ(rig.pin_state.get(), "");
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_THAT(rig.autostart.calls, IsEmpty());
}

// Names the host commands do not own, including near misses of their own names, are left unhandled
// rather than rejected.
TEST_F(HostCommands, UnknownNamesAreNotHandled) {
  for (const char* name : {"show_main", "quit", "Set_Pin_Mode", "set_pin_mode "}) {
    EXPECT_EQ(call(name, nlohmann::json::object()), "<not handled>") << name;
  }
}

// With no windows created the board is missing, so both commands reject with the same text and
// leave pin mode, click-through and the watcher untouched.
TEST(HostCommandsWithoutTheBoard, FailAndChangeNothing) {
  testing::HostRig rig(false);
  install_host_commands(rig.dispatcher, rig.parts());
  for (const auto& [name, args] :
       {std::pair<const char*, nlohmann::json>{"set_pin_mode", {{"mode", "top"}}},
        {"set_click_through", {{"enable", true}}}}) {
    EXPECT_EQ(call(rig.dispatcher, name, args), "error main window not found");
  }
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_FALSE(rig.click_through.hover_watcher_running);
  EXPECT_EQ(rig.pin_state.get(), "");
  EXPECT_THAT(rig.events.sent, IsEmpty());
}

// A refusal from the fake window becomes the command's error text. The state that command would
// have set stays as it was, and a refused click-through also leaves no watcher running.
TEST_F(HostCommands, ARefusedWindowRequestFailsTheCommandWithItsText) {
  rig.board().refuse["set_keep_above"] = "window manager said no";
  EXPECT_EQ(call("set_pin_mode", {{"mode", "top"}}), "error window manager said no");
  EXPECT_EQ(rig.pin_state.get(), "");
  EXPECT_THAT(rig.events.sent, IsEmpty());

  rig.board().refuse["set_input_passthrough"] = "no input shapes";
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "error no input shapes");
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_FALSE(rig.click_through.hover_watcher_running);
}

// Enabling twice makes a single passthrough request and a single watcher, as the one journal entry
// shows. The pointer at 5000,5000 lies outside the 0,0 to 340,540 board frame.
TEST_F(HostCommands, ClickThroughOnStartsOneWatcherAndOffEndsIt) {
  rig.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_TRUE(rig.board().passthrough);
  EXPECT_TRUE(rig.click_through.hover_watcher_running);
  EXPECT_THAT(rig.shell.journal, ElementsAre("passthrough on main"));

  EXPECT_EQ(call("set_click_through", {{"enable", false}}), "ok null");
  EXPECT_FALSE(rig.board().passthrough);
  // Disabling asks the watcher to stop; stop_and_wait joins it before the test looks at the flag.
  rig.hover_watcher.stop_and_wait();
  EXPECT_FALSE(rig.click_through.hover_watcher_running);
  rig.main_thread.run_pending();  // the watcher's end step
  // Running the watcher's posted end step after the stop does not turn passthrough back on.
  EXPECT_FALSE(rig.board().passthrough);
  // The page that asked knows already: no event.
  EXPECT_THAT(rig.events.sent, IsEmpty());
}

// When no probe can be opened the command rejects and passthrough stays off. Once the probes can
// be reached again, the same call succeeds.
TEST_F(HostCommands, ClickThroughThatCannotWatchThePointerFailsAndTheBoardKeepsTheMouse) {
  // Without a watcher nothing would ever let the board take the mouse again.
  rig.probes.set_unreachable(true);
  EXPECT_EQ(call("set_click_through", {{"enable", true}}),
            "error click-through: cannot watch the pointer");
  EXPECT_FALSE(rig.board().passthrough);
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_FALSE(rig.click_through.hover_watcher_running);
  EXPECT_THAT(rig.events.sent, IsEmpty());

  rig.probes.set_unreachable(false);
  rig.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  EXPECT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_TRUE(rig.board().passthrough);
  EXPECT_TRUE(rig.click_through.hover_watcher_running);
}

TEST(HostCommandsLifetime, ThePartsCanEndWhileClickThroughIsOn) {
  // The watcher thread uses the parts; ending them must wait for the watcher, not leave it
  // polling freed state (the sanitizer run catches that).
  testing::FakePointerProbes probes;  // shares its state with the rig's copy
  probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  {
    testing::HostRig rig;
    rig.probes = probes;
    install_host_commands(rig.dispatcher, rig.parts());
    ASSERT_EQ(call(rig.dispatcher, "set_click_through", {{"enable", true}}), "ok null");
    // Two polls show the watcher thread is running before the rig ends.
    ASSERT_TRUE(testing::wait_for([&] { return probes.polls() >= 2; }));
  }
  // The watcher ended with the parts: no poll after them.
  const int polls_at_end = probes.polls();
  // A watcher left running would poll again within its period; nothing the parts left behind
  // marks its absence, so this one waits a few periods.
  std::this_thread::sleep_for(3 * kHoverPollPeriod);
  EXPECT_EQ(probes.polls(), polls_at_end);
}

// With click-through on, setting a mode that differs from the initial empty one ends click-through
// and sends the single event.
TEST_F(HostCommands, SettingAPinModeEndsClickThrough) {
  rig.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  ASSERT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  EXPECT_EQ(call("set_pin_mode", {{"mode", "top"}}), "ok null");
  EXPECT_FALSE(rig.click_through.click_through_enabled);
  EXPECT_FALSE(rig.board().passthrough);
  EXPECT_THAT(rig.events.sent, ElementsAre(kClickThroughOff));
}

// Sending the stored mode again does not touch click-through, so the page's refreshes do not undo
// it. Click-through is enabled again before each real change, so every change has something to
// end.
TEST_F(HostCommands, TheSameModeAgainKeepsClickThroughAndAChangeEndsIt) {
  rig.probes.set(PixelPoint{5000, 5000}, PixelRect{0, 0, 340, 540});
  ASSERT_EQ(call("set_pin_mode", {{"mode", "top"}}), "ok null");
  ASSERT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
  rig.events.sent.clear();
  // The page's refreshes send the stored mode again, once a minute.
  for (int refresh = 0; refresh < 3; ++refresh) {
    EXPECT_EQ(call("set_pin_mode", {{"mode", "top"}}), "ok null");
  }
  EXPECT_TRUE(rig.click_through.click_through_enabled);
  EXPECT_TRUE(rig.click_through.hover_watcher_running);
  EXPECT_TRUE(rig.board().passthrough);
  EXPECT_THAT(rig.events.sent, IsEmpty());

  for (const char* mode : {"desktop", "none"}) {
    ASSERT_EQ(call("set_click_through", {{"enable", true}}), "ok null");
    rig.events.sent.clear();
    EXPECT_EQ(call("set_pin_mode", {{"mode", mode}}), "ok null");
    EXPECT_FALSE(rig.click_through.click_through_enabled) << mode;
    EXPECT_FALSE(rig.board().passthrough) << mode;
    EXPECT_THAT(rig.events.sent, ElementsAre(kClickThroughOff)) << mode;
  }
}

// set_autostart calls enable or disable directly, with no query first, and passes a failure's text
// on unchanged as the error. No window work is done.
TEST_F(HostCommands, SetAutostartSwitchesStartOnLoginAndReportsItsFailures) {
  EXPECT_EQ(call("set_autostart", {{"enable", true}}), "ok null");
  EXPECT_TRUE(rig.autostart.enabled);
  EXPECT_EQ(call("set_autostart", {{"enable", false}}), "ok null");
  EXPECT_FALSE(rig.autostart.enabled);
  rig.autostart.enable_error = "Access is denied. (0x80070005)";
  EXPECT_EQ(call("set_autostart", {{"enable", true}}), "error Access is denied. (0x80070005)");
  EXPECT_EQ(rig.autostart.calls, (std::vector<std::string>{"enable", "disable", "enable"}));
  EXPECT_THAT(rig.shell.journal, IsEmpty());
}

}  // namespace
}  // namespace quillet
