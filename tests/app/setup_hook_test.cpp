/*
 * Drives the program's real start-up hook against fake platform services and checks what it does,
 * in order. First the single-copy claim is settled, then the tray icon goes up, then the
 * quick-entry keys and finally the board keys are registered. The fixture queues callbacks on the
 * fake shell's after_ready list; these run once the hook has returned, so a test can report key
 * presses while the program is up. The fakes record windows, tray and hotkey activity in journals
 * and logs, and the assertions read those. A failure at any step is written to the diagnostics
 * stream and gives a non-zero exit code.
 */
#include "app/setup_hook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/assembly.h"
#include "fakes/fake_host_actions.h"
#include "fakes/fake_platform_services.h"
#include "tray/tray_handlers.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs start-up on `services` with the program's hook, counting the starts of the only copy.
int start_counting(testing::FakePlatformServices& services, std::ostream& out, int& started) {
  // The hook set on the start callback increments `started`, so a test can tell whether this copy
  // went on to run as the only one. The return value is start_application's exit code, zero on
  // success.
  return start_application(shell_config(), services.services(), out, [&](Application& app) {
    app.started_as_only_copy = [&] { ++started; };
    return run_setup_hook(app);
  });
}

class SetupHookTest : public ::testing::Test {
 protected:
  // Runs the program's start-up with its own hook; `then` runs once the hook has returned.
  int start(std::function<void()> then = [] {}) {
    // The callback is queued on the fake shell and runs after the hook returns, while the
    // program's windows and keys are live.
    fakes.shell.after_ready.push_back(std::move(then));
    return start_application(shell_config(), fakes.services(), diagnostics, run_setup_hook);
  }
  testing::FakeWindow& window(const char* label) {
    // The cast relies on every window held by the fake shell being a FakeWindow.
    return static_cast<testing::FakeWindow&>(*fakes.shell.find_window(label));
  }
  // What the windows were asked to do while `report` ran.
  std::vector<std::string> after(const std::function<void()>& report) {
    // The journal is cleared first, so only the window requests caused by `report` are returned.
    fakes.shell.journal.clear();
    report();
    return fakes.shell.journal;
  }

  testing::FakePlatformServices fakes;
  testing::FakeHotkeyBackend& hotkeys = fakes.hotkeys;
  std::ostringstream diagnostics;
};

TEST_F(SetupHookTest, PutsUpTheTrayThenRegistersTheQuickEntryKeysThenTheBoardKeys) {
  // 99 stands for "never shown". If the tray never appeared, the check below fails instead of
  // passing on a default of zero.
  std::size_t attempts_when_shown = 99;
  fakes.tray.on_show = [&] { attempts_when_shown = hotkeys.attempts.size(); };
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(attempts_when_shown, 0u);
  // The icon goes up once and is taken down when start-up ends.
  EXPECT_THAT(fakes.tray.log, ElementsAre("show", "remove"));
  EXPECT_THAT(hotkeys.attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
  ASSERT_EQ(hotkeys.grabbed.size(), 2u);
  EXPECT_EQ(hotkeys.grabbed[0].modifiers, kHotkeyControl | kHotkeyShift);
  EXPECT_EQ(hotkeys.grabbed[0].key, "Space");
  EXPECT_EQ(hotkeys.grabbed[1].key, "B");
  // A successful start writes nothing to the diagnostics stream.
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(SetupHookTest, ClaimsTheOnlyCopyBeforeTheTrayIcon) {
  std::size_t shows_when_claimed = 99;
  // The tray log is still empty when the claim is made, so the claim came first.
  fakes.single_copy.on_claim = [&] { shows_when_claimed = fakes.tray.log.size(); };
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(fakes.single_copy.claims, 1);
  EXPECT_EQ(shows_when_claimed, 0u);
}

TEST_F(SetupHookTest, ASecondCopyEndsBeforeItsTrayIconWithTheHotkeyDiagnostic) {
  // Another copy already holds the claim. The diagnostic reads like a failed hotkey registration,
  // and neither the tray nor any key is touched.
  fakes.single_copy.answer = CopyClaim::HeldByAnother;
  EXPECT_NE(start(), 0);
  EXPECT_EQ(diagnostics.str(),
            "Failed to setup app: error encountered during setup hook: "
            "HotKey already registered: Ctrl+Shift+Space\n");
  EXPECT_THAT(fakes.tray.log, IsEmpty());
  EXPECT_THAT(hotkeys.attempts, IsEmpty());
}

// A bus slow to answer the claim holds back the tray and the keys only until the platform stops
// waiting; what it says after that still counts.
TEST_F(SetupHookTest, AClaimAnsweredLateStillDecidesWhetherThisCopyRuns) {
  struct Case {
    const char* name;
    std::vector<CopyClaim> answers;
    bool runs;
  };
  const Case cases[] = {
      {"answered before the wait ended", {CopyClaim::Claimed}, true},
      {"claimed after the wait", {CopyClaim::Unanswered, CopyClaim::Claimed}, true},
      {"held by another after the wait", {CopyClaim::Unanswered, CopyClaim::HeldByAnother}, false},
      {"held by another before the wait ended", {CopyClaim::HeldByAnother}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatformServices fresh;
    // With hold set, the claim does not answer at once but waits for answers pushed through held.
    fresh.single_copy.hold = true;
    // This callback is queued first, so it runs before any answer arrives; the tray and keys must
    // still be untouched at that point.
    fresh.shell.after_ready.push_back([&] {
      EXPECT_THAT(fresh.tray.log, IsEmpty()) << "nothing before an answer";
      EXPECT_THAT(fresh.hotkeys.attempts, IsEmpty());
    });
    for (const CopyClaim answer : c.answers) {
      // Each later callback delivers one answer, in the listed order. Unanswered stands for the
      // platform giving up on the wait.
      fresh.shell.after_ready.push_back([&fresh, answer] { fresh.single_copy.held(answer); });
    }
    std::ostringstream out;
    int started = 0;
    const int code = start_counting(fresh, out, started);
    if (c.runs) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(out.str(), "");
      EXPECT_THAT(fresh.hotkeys.attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
      EXPECT_THAT(fresh.tray.log, ElementsAre("show", "remove")) << "put up once";
      EXPECT_EQ(started, 1);
    } else {
      EXPECT_NE(code, 0);
      EXPECT_EQ(out.str(),
                "Failed to setup app: error encountered during setup hook: "
                "HotKey already registered: Ctrl+Shift+Space\n");
      // A copy that first saw Unanswered goes on as the only copy: it registers both keys, shows
      // its icon and counts one start. The late HeldByAnother answer then ends it with the
      // diagnostic and removes the icon. A copy told HeldByAnother first does none of this.
      const bool went_on = c.answers.front() == CopyClaim::Unanswered;
      EXPECT_EQ(fresh.hotkeys.attempts.size(), went_on ? 2u : 0u);
      const std::vector<std::string> icon =
          went_on ? std::vector<std::string>{"show", "remove"} : std::vector<std::string>{};
      EXPECT_EQ(fresh.tray.log, icon) << "an icon put up meanwhile goes with the copy";
      EXPECT_EQ(started, went_on ? 1 : 0) << "a copy known to be the second starts nothing";
    }
  }
}

TEST_F(SetupHookTest, ThePressShowsAndFocusesTheQuickEntryWithTheKeysTime) {
  std::vector<std::string> pressed, released;
  start([&] {
    // Only the press acts: it shows and presents the quick entry, focusing it with the press's
    // input time (4711). The release at 4800 asks nothing of the windows.
    pressed = after([&] { hotkeys.report("Ctrl+Shift+Space", HotkeyState::Pressed, {4711}); });
    released = after([&] { hotkeys.report("Ctrl+Shift+Space", HotkeyState::Released, {4800}); });
  });
  EXPECT_THAT(pressed, ElementsAre("show entry", "present entry"));
  EXPECT_EQ(window("entry").focus_time, InputTime{4711});
  EXPECT_THAT(released, IsEmpty());
}

TEST_F(SetupHookTest, TheTrayNamesTheKeysThatShowTheQuickEntry) {
  std::string named;
  std::vector<std::string> pressed;
  start([&] {
    ASSERT_TRUE(fakes.tray.shown.has_value());
    for (const auto& entry : fakes.tray.shown->menu) {
      // The keys in parentheses at the end of the item that shows the quick entry.
      testing::FakeHostActions actions;
      // Each menu entry runs against its own FakeHostActions, so its calls are not mixed with
      // those of other entries; only the entry whose single call is show_quick_entry is read.
      handle_tray_menu(actions, entry.id);
      const auto open = entry.text.rfind(" (");
      if (actions.calls == std::vector<std::string>{"show_quick_entry"} &&
          open != std::string::npos && entry.text.ends_with(")")) {
        // For "New note (Ctrl+Shift+Space)", open is 8 and size is 27. substr(10, 16) skips " ("
        // and drops the final ")", leaving "Ctrl+Shift+Space".
        named = entry.text.substr(open + 2, entry.text.size() - open - 3);
      }
    }
    // Pressing the combination read from the menu must show the quick entry, so the menu text and
    // the registered keys cannot drift apart.
    pressed = after([&] { hotkeys.report(named, HotkeyState::Pressed, {10}); });
  });
  EXPECT_FALSE(named.empty()) << "the quick entry's item names its keys";
  EXPECT_THAT(pressed, ElementsAre("show entry", "present entry")) << named;
}

TEST_F(SetupHookTest, TheBoardKeysBringTheBoardForwardThenHideIt) {
  std::vector<std::string> first, release, second;
  start([&] {
    window("main").facts_value.focused = false;  // shown, behind another program's window
    first = after([&] { hotkeys.report("Ctrl+Shift+B", HotkeyState::Pressed, {100}); });
    release = after([&] { hotkeys.report("Ctrl+Shift+B", HotkeyState::Released, {150}); });
    // After the first press the board is in front, so the same keys now hide it; the release
    // between the presses does nothing.
    second = after([&] { hotkeys.report("Ctrl+Shift+B", HotkeyState::Pressed, {200}); });
  });
  EXPECT_THAT(first, ElementsAre("show main", "present main"));
  EXPECT_EQ(window("main").focus_time, InputTime{100});
  EXPECT_THAT(release, IsEmpty());
  EXPECT_THAT(second, ElementsAre("hide main"));
}

TEST_F(SetupHookTest, ARefusedCombinationEndsStartUpWithTheDiagnostic) {
  struct Case {
    const char* refused;
    std::vector<std::string> attempts;
  };
  const Case cases[] = {
      {"Ctrl+Shift+Space", {"Ctrl+Shift+Space"}},
      {"Ctrl+Shift+B", {"Ctrl+Shift+Space", "Ctrl+Shift+B"}},
  };
  for (const auto& c : cases) {
    testing::FakePlatformServices fresh;
    // The fake refuses only this combination, with the text that the diagnostic must pass through
    // unchanged.
    fresh.hotkeys.refuse[c.refused] = std::string("HotKey already registered: ") + c.refused;
    std::ostringstream out;
    int started = 0;
    // Each case uses fresh fakes, so the refusal set for one case cannot leak into the next.
    const int code = start_counting(fresh, out, started);
    EXPECT_NE(code, 0) << c.refused;
    EXPECT_EQ(out.str(), std::string("Failed to setup app: error encountered during setup hook: "
                                     "HotKey already registered: ") +
                             c.refused + "\n");
    EXPECT_EQ(fresh.hotkeys.attempts, c.attempts) << "nothing is tried after the refusal";
    EXPECT_THAT(fresh.tray.log, ElementsAre("show", "remove")) << "the icon goes too";
    EXPECT_EQ(started, 0) << "a copy whose set-up failed starts nothing";
    // The windows were there, and go with the program.
    EXPECT_THAT(fresh.shell.journal, ::testing::IsSupersetOf({"create main", "create entry",
                                                              "hide main", "hide entry"}));
  }
}

}  // namespace
}  // namespace quillet
