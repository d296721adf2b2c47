#include "platform/linux/portal_shortcuts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "fakes/fake_hotkey_backend.h"
#include "platform/linux/hotkey_choice.h"
#include "platform/linux/private_bus.h"
#include "platform/linux/stand_in_process.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// QUILLET_SOURCE_DIR comes from the build, and the script is run with the system python3.
const std::string kStandIn = std::string(QUILLET_SOURCE_DIR) + "/tests/e2e/portal_stand_in.py";

KeyCombination keys(unsigned modifiers, const char* key, const char* text) {
  return {modifiers, key, text};
}
// text is the form that listeners and the X grab report. The portal receives a different trigger
// form, as the BindShortcuts check shows: Space becomes "CTRL+SHIFT+space".
const KeyCombination kQuick = keys(kHotkeyControl | kHotkeyShift, "Space", "Ctrl+Shift+Space");
const KeyCombination kBoard = keys(kHotkeyControl | kHotkeyShift, "B", "Ctrl+Shift+B");

std::vector<PortalShortcut> offered() {
  return {{"show_quick_entry", kQuick, "Quick entry"}, {"toggle_board", kBoard, "Board"}};
}

// Runs the default main context until `done` holds or a while has passed.
template <typename Done>
bool spin_until(Done done) {
  // A fixed ten-second limit. done is checked once more at the end, so a success at the last
  // moment still counts.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

class PortalShortcutsTest : public ::testing::Test {
 protected:
  void start_portal(std::vector<std::string> flags = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", kStandIn};
    argv.insert(argv.end(), flags.begin(), flags.end());
    portal.emplace(bus.address(), argv);
  }
  std::unique_ptr<PortalShortcuts> shortcuts(std::chrono::milliseconds wait = 10s) {
    return std::make_unique<PortalShortcuts>(ours.get(), "com.quillhaus.app", offered(), wait);
  }
  // The stand-in's record of what it was asked.
  nlohmann::json calls() {
    auto control = bus.connect();
    GVariant* reply = g_dbus_connection_call_sync(
        control.get(), kPortalName, kPortalPath, "org.quillet.test.PortalStandIn", "Calls", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // A null reply means the call failed or ran past 5000 ms; no GError is collected.
    if (reply == nullptr) throw std::runtime_error("the stand-in did not answer");
    const gchar* text = nullptr;
    // "&s" borrows the string from reply, so parsing must happen before the unref.
    g_variant_get(reply, "(&s)", &text);
    auto parsed = nlohmann::json::parse(text);
    g_variant_unref(reply);
    return parsed;
  }
  // id is the single optional argument: Press takes "toggle_board", while CloseSession takes none.
  void control(const char* method, const char* id = nullptr) {
    auto control = bus.connect();
    GVariant* reply = g_dbus_connection_call_sync(control.get(), kPortalName, kPortalPath,
                                                  "org.quillet.test.PortalStandIn", method,
                                                  id ? g_variant_new("(s)", id) : nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) throw std::runtime_error(std::string("no answer to ") + method);
    g_variant_unref(reply);
  }

  // Both keys grabbed through the choice of backend, with a fake X grab behind it: what the X grab
  // was asked for, and what was said on standard error meanwhile.
  struct Grabbed {
    std::vector<std::string> x_attempts;
    std::string said;
  };
  // x still refers to the fake after ownership moves into chosen. attempts is copied out before
  // chosen is destroyed on return.
  Grabbed grab_both() {
    auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
    auto& x = *x_grab;
    ChosenHotkeys chosen(std::move(x_grab), shortcuts());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(chosen.grab(kQuick).is_ok());
    EXPECT_TRUE(chosen.grab(kBoard).is_ok());
    return {x.attempts, ::testing::internal::GetCapturedStderr()};
  }

  testing::PrivateBus bus;
  GObjectPtr<GDBusConnection> ours = bus.connect();
  std::optional<testing::StandInProcess> portal;
};

// Two grabs lead to three calls in order: Register with the app id, CreateSession, then a single
// BindShortcuts carrying both shortcuts.
TEST_F(PortalShortcutsTest, BindsBothShortcutsWithIdsDescriptionsAndTriggersAfterRegistering) {
  start_portal();
  EXPECT_TRUE(portal_offers_shortcuts(ours.get()));
  auto backend = shortcuts();
  EXPECT_TRUE(backend->grab(kQuick).is_ok());
  EXPECT_TRUE(backend->grab(kBoard).is_ok());
  const auto asked = calls();
  ASSERT_EQ(asked.size(), 3u) << asked.dump();
  EXPECT_EQ(asked[0]["method"], "Register");
  EXPECT_EQ(asked[0]["app_id"], "com.quillhaus.app");
  EXPECT_EQ(asked[1]["method"], "CreateSession");
  EXPECT_EQ(asked[2]["method"], "BindShortcuts");
  EXPECT_EQ(asked[2]["shortcuts"], nlohmann::json::parse(R"([
              ["show_quick_entry", {"description": "Quick entry",
                                    "preferred_trigger": "CTRL+SHIFT+space"}],
              ["toggle_board", {"description": "Board", "preferred_trigger": "CTRL+SHIFT+b"}]])"));
}

TEST_F(PortalShortcutsTest, ActivatedAndDeactivatedArePressAndRelease) {
  start_portal();
  auto backend = shortcuts();
  std::vector<std::string> heard;
  backend->set_listener([&](const KeyCombination& c, HotkeyState state, InputTime) {
    heard.push_back(c.text + (state == HotkeyState::Pressed ? " pressed" : " released"));
  });
  ASSERT_TRUE(backend->grab(kQuick).is_ok());
  ASSERT_TRUE(backend->grab(kBoard).is_ok());
  // The signals arrive asynchronously, so the listener is checked only after spinning the loop.
  control("Press", "toggle_board");
  control("Release", "toggle_board");
  control("Press", "show_quick_entry");
  ASSERT_TRUE(spin_until([&] { return heard.size() == 3; })) << heard.size();
  EXPECT_THAT(heard, ElementsAre("Ctrl+Shift+B pressed", "Ctrl+Shift+B released",
                                 "Ctrl+Shift+Space pressed"));
}

TEST_F(PortalShortcutsTest, AShortcutNeverGrabbedIsNotReported) {
  start_portal();
  auto backend = shortcuts();
  int heard = 0;
  backend->set_listener([&](const KeyCombination&, HotkeyState, InputTime) { ++heard; });
  ASSERT_TRUE(backend->grab(kQuick).is_ok());
  // The unbound key is pressed first and the bound one second. Waiting for one report and then
  // finding exactly one shows the first was dropped.
  control("Press", "toggle_board");
  control("Press", "show_quick_entry");
  ASSERT_TRUE(spin_until([&] { return heard >= 1; }));
  EXPECT_EQ(heard, 1);
}

// With --decline the portal refuses the bind. Both keys go to the X grab in grab order, and
// exactly one line is printed for the pair.
TEST_F(PortalShortcutsTest, ADeclinedBindFallsBackToTheXGrabWithOneLine) {
  start_portal({"--decline"});
  const auto [x_attempts, said] = grab_both();
  EXPECT_THAT(x_attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
  EXPECT_THAT(said, HasSubstr("declined"));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(PortalShortcutsTest, AMissingPortalFallsBackToTheXGrab) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "portal without global shortcuts" : "no portal");
    if (running) start_portal({"--no-shortcuts"});
    EXPECT_FALSE(portal_offers_shortcuts(ours.get()));
    const auto [x_attempts, said] = grab_both();
    EXPECT_THAT(x_attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

TEST_F(PortalShortcutsTest, AClosedSessionOrAVanishedPortalMovesTheKeysToTheXGrab) {
  for (const bool vanish : {false, true}) {
    SCOPED_TRACE(vanish ? "portal gone" : "session closed");
    start_portal();
    auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
    auto& x = *x_grab;
    ChosenHotkeys chosen(std::move(x_grab), shortcuts());
    std::vector<std::string> heard;
    chosen.set_listener(
        [&](const KeyCombination& c, HotkeyState, InputTime) { heard.push_back(c.text); });
    ASSERT_TRUE(chosen.grab(kQuick).is_ok());
    ASSERT_TRUE(chosen.grab(kBoard).is_ok());
    // Both keys went to the portal, so the X grab has not been asked for anything yet.
    EXPECT_TRUE(x.attempts.empty());
    ::testing::internal::CaptureStderr();
    if (vanish) {
      portal->stop();
    } else {
      control("CloseSession");
    }
    // The keys move in response to bus traffic, so the loop must turn before the X grab sees both.
    const bool moved = spin_until([&] { return x.attempts.size() == 2; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(moved);
    EXPECT_THAT(x.attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // A press reported by the fake after the move reaches the listener that was set before it.
    x.report("Ctrl+Shift+B", HotkeyState::Pressed);
    EXPECT_THAT(heard, ElementsAre("Ctrl+Shift+B")) << "the X grab reports to the same listener";
    portal.reset();
  }
}

// A session type of "wayland", or any non-empty second argument, makes a Wayland session; an empty
// second argument does not count.
TEST(WaylandSessionTest, TheSessionTypeOrAWaylandDisplayMakeItOne) {
  EXPECT_TRUE(wayland_session("wayland", nullptr));
  EXPECT_TRUE(wayland_session(nullptr, "wayland-0"));
  EXPECT_TRUE(wayland_session("x11", "wayland-0"));
  EXPECT_FALSE(wayland_session("x11", nullptr));
  EXPECT_FALSE(wayland_session(nullptr, ""));
  EXPECT_FALSE(wayland_session("tty", nullptr));
}

}  // namespace
}  // namespace quillet
