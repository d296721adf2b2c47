#include "platform/linux/hotkeys/portal_shortcuts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "fakes/fake_hotkey_backend.h"
#include "platform/linux/bus_round_trip.h"
#include "platform/linux/hotkeys/hotkey_choice.h"
#include "platform/linux/private_bus.h"
#include "platform/linux/spin_until.h"
#include "platform/linux/stand_in_process.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::spin_until;
using namespace std::chrono_literals;

// Upper bound for every wait on the bus, and also the backend's default wait for a bind answer,
// through shortcuts().
constexpr auto kDeadline = 30s;
constexpr const char* kControl = "org.quillet.test.PortalStandIn";

const std::string kStandIn = std::string(QUILLET_SOURCE_DIR) + "/tests/e2e/portal_stand_in.py";

KeyCombination keys(unsigned modifiers, const char* key, const char* text) {
  return {modifiers, key, text};
}
// text is the readable form that listeners and the X grab receive; the portal receives a trigger
// in its own form instead, as the BindShortcuts test shows.
const KeyCombination kQuick = keys(kHotkeyControl | kHotkeyShift, "Space", "Ctrl+Shift+Space");
const KeyCombination kBoard = keys(kHotkeyControl | kHotkeyShift, "B", "Ctrl+Shift+B");

std::vector<PortalShortcut> offered() {
  // The ids and descriptions sent in BindShortcuts; Press and Release name shortcuts by these ids.
  return {{"show_quick_entry", kQuick, "Quick entry"}, {"toggle_board", kBoard, "Board"}};
}

// Whether the portal on `bus` offers global shortcuts, the loop turned until it says.
bool offers_shortcuts(GDBusConnection* bus) {
  std::optional<bool> offered;
  // asking stays in scope until the answer arrives. Throwing rather than returning false keeps a
  // missing answer from passing as "no shortcuts".
  const auto asking = ask_portal_offers_shortcuts(bus, [&](bool answer) { offered = answer; });
  if (!spin_until([&] { return offered.has_value(); }, kDeadline)) {
    throw std::runtime_error("the portal's offer was never answered");
  }
  return *offered;
}

// Counts newline characters; each message on standard error is one line, so this counts messages.
std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class PortalShortcutsTest : public ::testing::Test {
 protected:
  void start_portal(std::vector<std::string> flags = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", kStandIn};
    argv.insert(argv.end(), flags.begin(), flags.end());
    portal.emplace(bus.address(), argv);
  }
  std::unique_ptr<PortalShortcuts> shortcuts(std::chrono::milliseconds wait = kDeadline) {
    // Each call builds a new backend on the ours connection; wait is how long it waits for the
    // bind answer before falling back.
    return std::make_unique<PortalShortcuts>(ours.get(), "com.quillhaus.app", offered(), wait);
  }
  // A control method of the stand-in; its text answer, if it gives one.
  std::string control(const char* method, const char* id = nullptr) {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        tester.get(), kPortalName, kPortalPath, kControl, method,
        id ? g_variant_new("(s)", id) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
        static_cast<gint>(kDeadline / 1ms), nullptr, &raw);
    // Takes ownership so the error is freed on every path, including the throw below.
    GErrorPtr error(raw);
    if (reply == nullptr) {
      throw std::runtime_error(std::string(method) + ": " + (error ? error->message : "?"));
    }
    std::string text;
    // Methods without a string answer give empty text.
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
      const gchar* answer = nullptr;
      g_variant_get(reply, "(&s)", &answer);
      text = answer;
    }
    g_variant_unref(reply);
    return text;
  }
  // What the stand-in was asked, and which of its objects were closed.
  nlohmann::json calls() { return nlohmann::json::parse(control("Calls")); }
  nlohmann::json closed() { return nlohmann::json::parse(control("Closed")); }
  // True if any recorded call, at any position, has this method name.
  bool asked(const char* method) {
    for (const auto& call : calls()) {
      if (call["method"] == method) return true;
    }
    return false;
  }
  bool settle(const PortalShortcuts& backend) {
    // Waits until the bind is no longer Pending, whatever it ended as; false only when the
    // deadline passed first.
    return spin_until([&] { return backend.bind_state() != PortalShortcuts::Bind::Pending; },
                      kDeadline);
  }
  // A call to the stand-in on the backend's own connection: once it is answered, the stand-in has
  // taken all the backend sent before, and all it sent the backend before has been dispatched.
  // With the stand-in gone, the bus answers instead.
  bool round_trip() {
    return testing::bus_round_trip(ours.get(), kDeadline, kPortalName, kPortalPath, kControl,
                                   "Calls");
  }
  // Round trips until one brings the stand-in no new call: whatever the backend's last answers
  // set off, one after another, has then reached it.
  bool quiet() {
    // For example, if one round trip reveals a new call, before is updated and another trip is
    // made. The loop returns true on the first trip that adds nothing, and false once the deadline
    // passes or a round trip fails.
    auto before = calls();
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline && round_trip()) {
      auto now = calls();
      if (now == before) return true;
      before = std::move(now);
    }
    return false;
  }

  // Both keys grabbed through the choice of backend, with a fake X grab behind it, until the X
  // grab has been asked for both: what it was asked for, and what was said on standard error.
  struct Grabbed {
    std::vector<std::string> x_attempts;
    std::string said;
  };
  Grabbed grab_both() {
    auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
    // A reference kept before ownership moves into chosen, so its attempts can still be read; both
    // are gone once this function returns.
    auto& x = *x_grab;
    ChosenHotkeys chosen(std::move(x_grab), shortcuts());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(chosen.grab(kQuick).is_ok());
    EXPECT_TRUE(chosen.grab(kBoard).is_ok());
    // At least two X attempts shows that both keys have fallen back.
    EXPECT_TRUE(spin_until([&] { return x.attempts.size() >= 2; }, kDeadline));
    return {x.attempts, ::testing::internal::GetCapturedStderr()};
  }

  // Declared first because ours and tester are initialised from it, in declaration order.
  testing::PrivateBus bus;
  GObjectPtr<GDBusConnection> ours = bus.connect();
  GObjectPtr<GDBusConnection> tester = bus.connect();
  // Optional so a test can start it late with flags of its own, stop it, or reset it between loop
  // passes.
  std::optional<testing::StandInProcess> portal;
};

TEST_F(PortalShortcutsTest, BindsBothShortcutsWithIdsDescriptionsAndTriggersAfterRegistering) {
  start_portal();
  EXPECT_TRUE(offers_shortcuts(ours.get()));
  auto backend = shortcuts();
  EXPECT_TRUE(backend->grab(kQuick).is_ok());
  EXPECT_TRUE(backend->grab(kBoard).is_ok());
  ASSERT_TRUE(settle(*backend));
  EXPECT_EQ(backend->bind_state(), PortalShortcuts::Bind::Bound);
  const auto asked = calls();
  // Exactly three calls in order: registration with the app id, then the session, then one bind
  // for both shortcuts, although grab was called twice.
  ASSERT_EQ(asked.size(), 3u) << asked.dump();
  EXPECT_EQ(asked[0]["method"], "Register");
  EXPECT_EQ(asked[0]["app_id"], "com.quillhaus.app");
  EXPECT_EQ(asked[1]["method"], "CreateSession");
  EXPECT_EQ(asked[2]["method"], "BindShortcuts");
  // Triggers go out in the portal's form: modifiers in capitals and the key in lower case, so
  // "Space" becomes "space" and "B" becomes "b".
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
  ASSERT_TRUE(settle(*backend));
  control("Press", "toggle_board");
  control("Release", "toggle_board");
  control("Press", "show_quick_entry");
  ASSERT_TRUE(spin_until([&] { return heard.size() == 3; }, kDeadline)) << heard.size();
  EXPECT_THAT(heard, ElementsAre("Ctrl+Shift+B pressed", "Ctrl+Shift+B released",
                                 "Ctrl+Shift+Space pressed"));
}

TEST_F(PortalShortcutsTest, AShortcutNeverGrabbedIsNotReported) {
  start_portal();
  auto backend = shortcuts();
  int heard = 0;
  backend->set_listener([&](const KeyCombination&, HotkeyState, InputTime) { ++heard; });
  ASSERT_TRUE(backend->grab(kQuick).is_ok());
  ASSERT_TRUE(settle(*backend));
  control("Press", "toggle_board");
  control("Press", "show_quick_entry");
  ASSERT_TRUE(spin_until([&] { return heard >= 1; }, kDeadline));
  // The round trip makes sure the toggle_board press, sent first, has been dispatched as well, so
  // heard staying at 1 shows it was dropped and not still on its way.
  ASSERT_TRUE(round_trip());
  EXPECT_EQ(heard, 1);
}

TEST_F(PortalShortcutsTest, ADeclinedBindFallsBackToTheXGrabWithOneLine) {
  start_portal({"--decline"});
  const auto [x_attempts, said] = grab_both();
  EXPECT_THAT(x_attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
  EXPECT_THAT(said, HasSubstr("declined"));
  // One line for the whole fallback, not one per key.
  EXPECT_EQ(lines(said), 1u) << said;
}

TEST_F(PortalShortcutsTest, AMissingPortalFallsBackToTheXGrab) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "portal without global shortcuts" : "no portal");
    if (running) start_portal({"--no-shortcuts"});
    EXPECT_FALSE(offers_shortcuts(ours.get()));
    const auto [x_attempts, said] = grab_both();
    EXPECT_THAT(x_attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
    EXPECT_EQ(lines(said), 1u) << said;
  }
}

TEST_F(PortalShortcutsTest, AClosedSessionOrAVanishedPortalMovesTheKeysToTheXGrab) {
  for (const bool vanish : {false, true}) {
    SCOPED_TRACE(vanish ? "portal gone" : "session closed");
    start_portal();
    auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
    auto& x = *x_grab;
    auto portal_backend = shortcuts();
    // A reference kept before ownership moves into chosen, so settle can still read the bind
    // state.
    const auto& bind = *portal_backend;
    ChosenHotkeys chosen(std::move(x_grab), std::move(portal_backend));
    std::vector<std::string> heard;
    chosen.set_listener(
        [&](const KeyCombination& c, HotkeyState, InputTime) { heard.push_back(c.text); });
    ASSERT_TRUE(chosen.grab(kQuick).is_ok());
    ASSERT_TRUE(chosen.grab(kBoard).is_ok());
    ASSERT_TRUE(settle(bind));
    // While the portal holds the keys, nothing has gone to the X grab.
    EXPECT_TRUE(x.attempts.empty());
    ::testing::internal::CaptureStderr();
    if (vanish) {
      portal->stop();
    } else {
      control("CloseSession");
    }
    const bool moved = spin_until([&] { return x.attempts.size() == 2; }, kDeadline);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(moved);
    EXPECT_THAT(x.attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
    EXPECT_EQ(lines(said), 1u) << said;
    x.report("Ctrl+Shift+B", HotkeyState::Pressed);
    // The fake reports as if the X grab fired, and heard has it straight away, with no turn of the
    // loop.
    EXPECT_THAT(heard, ElementsAre("Ctrl+Shift+B")) << "the X grab reports to the same listener";
    portal.reset();
  }
}

// The user may keep the portal's dialog open as long as they like: the grabs must not wait.
TEST_F(PortalShortcutsTest, GrabsReturnAtOnceAndALateAnswerBindsTheKeys) {
  start_portal({"--hold"});
  auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
  auto& x = *x_grab;
  ChosenHotkeys chosen(std::move(x_grab), shortcuts());
  std::vector<std::string> heard;
  chosen.set_listener([&](const KeyCombination& c, HotkeyState state, InputTime) {
    heard.push_back(c.text + (state == HotkeyState::Pressed ? " pressed" : " released"));
  });
  ::testing::internal::CaptureStderr();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(chosen.grab(kQuick).is_ok());
  EXPECT_TRUE(chosen.grab(kBoard).is_ok());
  // A grab that waited for the held answer would take the whole wait.
  EXPECT_LT(std::chrono::steady_clock::now() - before, kDeadline / 3);
  EXPECT_TRUE(spin_until([&] { return asked("BindShortcuts"); }, kDeadline));
  // The bind has been asked and all traffic so far handled, yet nothing is heard and nothing has
  // fallen back: the keys wait on the held answer.
  EXPECT_TRUE(round_trip());
  EXPECT_TRUE(heard.empty());
  // Releases the held answer; the press after it reaches the listener through the portal.
  control("AnswerBind");
  control("Press", "show_quick_entry");
  const bool pressed = spin_until([&] { return !heard.empty(); }, kDeadline);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pressed);
  EXPECT_THAT(heard, ElementsAre("Ctrl+Shift+Space pressed"));
  EXPECT_TRUE(x.attempts.empty()) << "nothing went to the X grab";
  // A late answer that binds everything writes nothing at all.
  EXPECT_EQ(said, "");
}

// Whatever the portal does not bind in the end goes to the X grab, said in one line, and only then.
TEST_F(PortalShortcutsTest, WhatALateAnswerLeavesUnboundGoesToTheXGrabWithOneLine) {
  enum class Then { Answer, Nothing, PortalGone };
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    Then then;
    // Keys the fake X grab refuses; in the last row this adds a line of its own, so that row
    // expects 2 lines.
    std::vector<std::string> refused_on_x;
    std::vector<std::string> to_x;
    const char* reason;
    std::size_t lines;
    bool closes_request;  // the dialog still stood and is taken down
  };
  const Case cases[] = {
      {"declined late",
       {"--hold", "--decline"},
       Then::Answer,
       {},
       {"Ctrl+Shift+Space", "Ctrl+Shift+B"},
       "declined",
       1,
       false},
      {"one left out",
       {"--hold", "--leave-out", "toggle_board"},
       Then::Answer,
       {},
       {"Ctrl+Shift+B"},
       "did not bind Ctrl+Shift+B",
       1,
       false},
      {"no answer within the wait",
       {"--hold"},
       Then::Nothing,
       {},
       {"Ctrl+Shift+Space", "Ctrl+Shift+B"},
       "did not answer in time",
       1,
       true},
      {"portal gone while asked",
       {"--hold"},
       Then::PortalGone,
       {},
       {"Ctrl+Shift+Space", "Ctrl+Shift+B"},
       "went away",
       1,
       false},
      {"declined, and the X display refuses one",
       {"--hold", "--decline"},
       Then::Answer,
       {"Ctrl+Shift+B"},
       {"Ctrl+Shift+Space", "Ctrl+Shift+B"},
       "declined",
       2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_portal(c.flags);
    auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
    auto& x = *x_grab;
    for (const auto& text : c.refused_on_x) x.refuse[text] = "HotKey already registered: " + text;
    // Long enough for the stand-in's session to come on a loaded machine, short for a test.
    ChosenHotkeys chosen(std::move(x_grab), shortcuts(c.then == Then::Nothing ? 5s : kDeadline));
    std::vector<std::string> heard;
    chosen.set_listener([&](const KeyCombination& combination, HotkeyState, InputTime) {
      heard.push_back(combination.text);
    });
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(chosen.grab(kQuick).is_ok());
    EXPECT_TRUE(chosen.grab(kBoard).is_ok());
    EXPECT_TRUE(x.attempts.empty()) << "nothing is decided before the portal answers";
    const bool bind_asked = spin_until([&] { return asked("BindShortcuts"); }, kDeadline);
    // The bind is the third recorded call, after Register and CreateSession; its session path is
    // kept to check later that this very session was closed.
    const auto session = bind_asked ? calls()[2]["session"] : nlohmann::json();
    if (c.then == Then::Answer) control("AnswerBind");
    if (c.then == Then::PortalGone) portal->stop();
    // Waits until at least the expected number of attempts is reached; the exact list is compared
    // below.
    const bool moved = spin_until([&] { return x.attempts.size() >= c.to_x.size(); }, kDeadline);
    const bool passed = round_trip();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bind_asked);
    ASSERT_TRUE(moved) << said;
    ASSERT_TRUE(passed);
    EXPECT_EQ(x.attempts, c.to_x);
    EXPECT_THAT(said, HasSubstr(c.reason));
    EXPECT_THAT(said, HasSubstr("X display"));
    EXPECT_EQ(lines(said), c.lines) << said;
    // Only when the wait ran out is the dialog's request still open; it is closed first, then the
    // session.
    if (c.closes_request) {
      ASSERT_EQ(closed().size(), 2u) << closed().dump();
      EXPECT_EQ(closed()[0]["kind"], "request");
      EXPECT_EQ(closed()[1]["path"], session);
    }
    // Where the portal bound one key, that key must still work through the portal.
    if (c.to_x.size() == 1) {
      control("Press", "show_quick_entry");
      EXPECT_TRUE(spin_until([&] { return !heard.empty(); }, kDeadline))
          << "what the portal bound still works through it";
    }
    portal.reset();
  }
}

// The program quits while the user still looks at the portal's dialog.
TEST_F(PortalShortcutsTest, DestroyedWhileTheBindIsPendingItClosesWhatItOpenedAndHearsNoMore) {
  // The first pass destroys the backend during registration; the second destroys it after
  // BindShortcuts was asked and held.
  for (const bool bind_asked : {false, true}) {
    SCOPED_TRACE(bind_asked ? "waiting for the bind's answer" : "registering");
    start_portal({"--hold"});
    auto chosen = std::make_unique<ChosenHotkeys>(std::make_unique<testing::FakeHotkeyBackend>(),
                                                  shortcuts());
    std::vector<std::string> heard;
    chosen->set_listener(
        [&](const KeyCombination& c, HotkeyState, InputTime) { heard.push_back(c.text); });
    ASSERT_TRUE(chosen->grab(kQuick).is_ok());
    ASSERT_TRUE(chosen->grab(kBoard).is_ok());
    if (bind_asked) {
      ASSERT_TRUE(spin_until([&] { return asked("BindShortcuts"); }, kDeadline));
    }
    ::testing::internal::CaptureStderr();
    // Destroys the chooser, and the portal backend inside it, while the bind is outstanding.
    chosen.reset();
    if (bind_asked) {
      // A portal may answer just as the request is closed; the answer must find nobody.
      control("AnswerBind");
      control("Press", "show_quick_entry");
    }
    // Waits until the recorded calls stop changing, so any call the destroyed backend still sent
    // would show up below.
    const bool stilled = quiet();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(stilled);
    EXPECT_EQ(said, "") << "nothing falls back on the way out";
    EXPECT_TRUE(heard.empty());
    const auto asked_for = calls();
    const auto shut = closed();
    // Once the bind was asked, both the request and the session are closed, the request first.
    if (bind_asked) {
      ASSERT_EQ(shut.size(), 2u) << shut.dump();
      EXPECT_EQ(shut[0]["kind"], "request");
      EXPECT_EQ(shut[1]["kind"], "session");
      EXPECT_EQ(shut[1]["path"], asked_for[2]["session"]);
    } else {
      // Before that point at most Register has gone out; no session may be asked for afterwards.
      EXPECT_LE(asked_for.size(), 1u) << "no session asked for after the end: " << asked_for.dump();
    }
    portal.reset();
  }
}

// The first argument is the session type and the second the display name: "wayland" as the type,
// or any non-empty display, makes it a Wayland session, and an empty display counts as none.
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
