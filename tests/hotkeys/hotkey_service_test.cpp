/*
 * Checks that registering a hotkey text parses it, asks the fake backend to grab the parsed keys
 * and binds the handler, and that each key report the backend sends goes to the binding whose
 * modifiers and key match it. Failures come back as a result carrying a message, either from
 * parsing or passed on from the backend, and in either case nothing is bound. The fixture's
 * recorder handlers write into one shared list, so the order of entries in `calls` is the order in
 * which handlers ran. The last test covers `on_press`, which adapts a time-only action into a full
 * handler.
 */
#include "hotkeys/hotkey_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_hotkey_backend.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;

class HotkeyServiceTest : public ::testing::Test {
 protected:
  // A handler that writes what it was told into `calls`.
  HotkeyHandler recorder(std::string name) {
    // The combination text written here is the one the handler receives. The second test shows
    // this is the registered text ("shift+ctrl+space"), not the text of the report. A report sent
    // without a time shows up as "@0".
    return [this, name](const KeyCombination& combination, HotkeyState state, InputTime when) {
      calls.push_back(name + " " + combination.text + " " +
                      (state == HotkeyState::Pressed ? "pressed" : "released") + " @" +
                      std::to_string(when.value));
    };
  }

  testing::FakeHotkeyBackend backend;
  HotkeyService service{backend};
  std::vector<std::string> calls;
};

TEST_F(HotkeyServiceTest, EachReportReachesTheHandlerOfItsCombination) {
  ASSERT_TRUE(service.register_hotkey("Ctrl+Shift+Space", recorder("entry")).is_ok());
  ASSERT_TRUE(service.register_hotkey("Ctrl+Shift+B", recorder("board")).is_ok());
  backend.report("Ctrl+Shift+B", HotkeyState::Pressed, {70});
  backend.report("Ctrl+Shift+B", HotkeyState::Released, {90});
  backend.report("Ctrl+Shift+Space", HotkeyState::Pressed, {120});
  EXPECT_THAT(calls,
              ElementsAre("board Ctrl+Shift+B pressed @70", "board Ctrl+Shift+B released @90",
                          "entry Ctrl+Shift+Space pressed @120"));
}

TEST_F(HotkeyServiceTest, TheBackendIsAskedForTheParsedCombination) {
  // Letter case and modifier order in the registered text do not matter for matching.
  ASSERT_TRUE(service.register_hotkey("shift+ctrl+space", recorder("entry")).is_ok());
  ASSERT_EQ(backend.grabbed.size(), 1u);
  // The modifiers arrive as a bit set whatever order they were written in, and the key is
  // normalised ("space" becomes "Space"). The text is kept exactly as it was registered.
  EXPECT_EQ(backend.grabbed[0].modifiers, kHotkeyControl | kHotkeyShift);
  EXPECT_EQ(backend.grabbed[0].key, "Space");
  EXPECT_EQ(backend.grabbed[0].text, "shift+ctrl+space");
  // The system reports keys, not texts: the same keys written otherwise find the binding.
  backend.report(KeyCombination{kHotkeyShift | kHotkeyControl, "Space", "Ctrl+Shift+Space"},
                 HotkeyState::Pressed);
  EXPECT_THAT(calls, ElementsAre("entry shift+ctrl+space pressed @0"));
}

TEST_F(HotkeyServiceTest, AReportForNoBindingIsDropped) {
  ASSERT_TRUE(service.register_hotkey("Ctrl+Shift+B", recorder("board")).is_ok());
  // Matching needs both the modifier set and the key to be equal. Ctrl+B is missing Shift, and
  // Ctrl+Shift+N has another key, so neither handler runs.
  backend.report(KeyCombination{kHotkeyControl, "B", "Ctrl+B"}, HotkeyState::Pressed);
  backend.report(KeyCombination{kHotkeyControl | kHotkeyShift, "N", "Ctrl+Shift+N"},
                 HotkeyState::Pressed);
  EXPECT_TRUE(calls.empty());
}

TEST_F(HotkeyServiceTest, ARefusedGrabFailsWithTheBackendsTextAndBindsNothing) {
  backend.refuse["Ctrl+Shift+Space"] = "HotKey already registered: Ctrl+Shift+Space";
  // The backend's own refusal text is passed through unchanged as the result's message.
  const auto refused = service.register_hotkey("Ctrl+Shift+Space", recorder("entry"));
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.message(), "HotKey already registered: Ctrl+Shift+Space");
  // A refused grab leaves no binding, so the later report for the same keys finds nothing to call.
  EXPECT_TRUE(service.bindings().empty());
  backend.report(KeyCombination{kHotkeyControl | kHotkeyShift, "Space", "Ctrl+Shift+Space"},
                 HotkeyState::Pressed);
  EXPECT_TRUE(calls.empty());
}

TEST_F(HotkeyServiceTest, ATextThatDoesNotParseFailsBeforeTheSystemIsAsked) {
  const auto refused = service.register_hotkey("Ctrl+Shift", recorder("none"));
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.message(), "no key after the modifiers in hotkey combination \"Ctrl+Shift\"");
  // `attempts` stays empty, which shows that parsing fails before the backend is asked for
  // anything.
  EXPECT_TRUE(backend.attempts.empty());
  EXPECT_TRUE(service.bindings().empty());
}

TEST_F(HotkeyServiceTest, TheSameKeysTwiceAreRefusedAndTheFirstBindingStays) {
  ASSERT_TRUE(service.register_hotkey("Ctrl+Shift+B", recorder("first")).is_ok());
  // Same keys as the first binding, written differently. The message names the second text, and
  // the first handler alone still gets the report.
  const auto again = service.register_hotkey("shift+ctrl+b", recorder("second"));
  ASSERT_FALSE(again.is_ok());
  EXPECT_EQ(again.message(), "HotKey already registered: shift+ctrl+b");
  backend.report("Ctrl+Shift+B", HotkeyState::Pressed);
  EXPECT_THAT(calls, ElementsAre("first Ctrl+Shift+B pressed @0"));
}

TEST(OnPress, RunsTheActionOnThePressOnly) {
  std::vector<std::uint32_t> runs;
  // The wrapper calls the action with the time of each press and ignores releases: presses at 5
  // and 7 run it, and the release at 6 does not.
  const HotkeyHandler handler = on_press([&](InputTime when) { runs.push_back(when.value); });
  const KeyCombination keys{kHotkeyControl, "B", "Ctrl+B"};
  handler(keys, HotkeyState::Pressed, {5});
  handler(keys, HotkeyState::Released, {6});
  handler(keys, HotkeyState::Pressed, {7});
  EXPECT_THAT(runs, ElementsAre(5u, 7u));
}

}  // namespace
}  // namespace quillet
