/*
 * Tests start_application end to end against fake platform services. FakeShell keeps a journal of
 * window and loop steps, and the steps queued in after_ready run after start-up, one after
 * another, driving page calls and window events. Each test checks the journal, the diagnostics
 * text, the exit code or what each window's page received. BoardPlaceAssemblyTest runs the program
 * twice on one temporary folder to check that the board's place carries over from one run to the
 * next.
 */
#include "app/assembly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/fake_platform_services.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using testing::FakeShell;

class AssemblyTest : public ::testing::Test {
 protected:
  // Every test goes through this wrapper, so "setup hook" in the journal marks when its hook ran.
  int start(SetupHook hook) {
    return start_application(shell_config(), fakes.services(), diagnostics,
                             [&, hook](Application& app) {
                               shell.journal.push_back("setup hook");
                               return hook(app);
                             });
  }

  testing::FakePlatformServices fakes;
  // A reference into fakes, bound after fakes is built because members are initialised in
  // declaration order.
  FakeShell& shell = fakes.shell;
  // Set by hooks whose Application is needed in later after_ready steps; the hook runs before
  // those steps.
  Application* app_seen = nullptr;
  std::ostringstream diagnostics;
};

TEST_F(AssemblyTest, CreatesBoardThenQuickEntryOnceTheLoopIsReadyThenRunsTheHook) {
  bool board_shown_during_hook = false;
  const int code = start([&](Application& app) {
    // Checked from inside the hook: the board is already shown and the entry window exists but is
    // still hidden.
    board_shown_during_hook = app.shell.find_window("main")->is_visible().value() &&
                              !app.shell.find_window("entry")->is_visible().value();
    return Outcome::ok();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(board_shown_during_hook);
  // After the loop, the clean-up hides both windows.
  EXPECT_THAT(shell.journal, ElementsAre("loop started", "create main", "show main", "create entry",
                                         "setup hook", "hide main", "hide entry"));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(AssemblyTest, HookSeesFreshState) {
  start([](Application& app) {
    EXPECT_EQ(app.pin_state.get(), "");
    EXPECT_FALSE(app.click_through.click_through_enabled);
    EXPECT_FALSE(app.click_through.hover_watcher_running);
    EXPECT_NE(app.shell.find_window("main"), nullptr);
    EXPECT_NE(app.shell.find_window("entry"), nullptr);
    const auto todo = app.migrations.claim("sqlite:todo.db");
    EXPECT_TRUE(todo.migrations.has_value() &&
                todo.migrations->size() == builtin_migrations().size());
    return Outcome::ok();
  });
}

TEST_F(AssemblyTest, WindowFailureEndsStartUpBeforeTheHook) {
  // Creating the entry window fails, so the hook never runs and the shell's text reaches
  // diagnostics under the start-up prefix.
  shell.create_failures["entry"] = "web view refused";
  const int code = start([](Application&) { return Outcome::ok(); });
  EXPECT_NE(code, 0);
  EXPECT_EQ(diagnostics.str(), "Failed to setup app: web view refused\n");
  EXPECT_THAT(shell.journal, ::testing::Not(::testing::Contains("setup hook")));
}

TEST_F(AssemblyTest, HookFailureEndsStartUpWithItsText) {
  // The hook's error text is wrapped in the setup-hook prefix and the exit code is nonzero.
  const int code = start(
      [](Application&) { return Outcome::error("HotKey already registered: Ctrl+Shift+Space"); });
  EXPECT_NE(code, 0);
  EXPECT_EQ(diagnostics.str(),
            "Failed to setup app: error encountered during setup hook: HotKey already registered: "
            "Ctrl+Shift+Space\n");
}

TEST_F(AssemblyTest, AHookThatThrowsEndsStartUpLikeOneThatFails) {
  // The hook runs from the event loop's C callback: what it throws must stop there.
  const int code = start([](Application&) -> Outcome { throw std::runtime_error("no tray"); });
  EXPECT_NE(code, 0);
  EXPECT_EQ(diagnostics.str(),
            "Failed to setup app: error encountered during setup hook: no tray\n");
  // A throwing hook exits the loop with code 1, and the clean-up still hides both windows.
  EXPECT_THAT(shell.journal, ::testing::IsSupersetOf({"exit 1", "hide main", "hide entry"}));
}

TEST_F(AssemblyTest, AWindowEventThatThrowsStopsInTheHandlerAndTheRulesStillRan) {
  std::vector<std::string> after_event;
  // The board's page is readied first, so the later event has a page to tell.
  shell.after_ready.push_back([&] { shell.page_call("main", R"({"cmd": "page.ready"})"); });
  shell.after_ready.push_back([&] {
    shell.windows.front().page_throws = true;
    shell.journal.clear();
    // The quick entry hides, then telling the board's page to reload throws.
    EXPECT_NO_THROW(shell.send("entry", WindowEvent::FocusLost));
    after_event = shell.journal;
  });
  EXPECT_EQ(start([](Application&) { return Outcome::ok(); }), 0);
  // Only the entry's hide is journaled: the page's throw neither escaped send nor undid the rule
  // that ran before it.
  EXPECT_THAT(after_event, ElementsAre("hide entry"));
}

TEST_F(AssemblyTest, AWindowEventThatThrowsIsReportedAndTheNextEventIsHandled) {
  shell.after_ready.push_back([&] {
    // The entry's page is readied, then throws on the focus-gained message; the second step clears
    // the throwing before focus is lost.
    shell.page_call("entry", R"({"cmd": "page.ready"})");
    shell.windows.back().page_throws = true;
    shell.send("entry", WindowEvent::FocusGained);
  });
  shell.after_ready.push_back([&] {
    shell.windows.back().page_throws = false;
    shell.send("entry", WindowEvent::FocusLost);
  });
  EXPECT_EQ(start([](Application&) { return Outcome::ok(); }), 0);
  // The failed event is reported once, and the following focus-lost still reaches the page, so
  // only its false message is recorded.
  EXPECT_EQ(diagnostics.str(), "quillet: window event: page gone\n");
  EXPECT_THAT(shell.windows.back().received,
              ElementsAre(std::pair<std::string, std::string>{"quillet:focus", "false"}));
}

TEST_F(AssemblyTest, QuitEndsTheLoopWithCodeZeroAndHidesBothWindows) {
  // Quit from an after_ready step, through the Application the hook saved.
  shell.after_ready.push_back([&] { app_seen->actions.quit_app(); });
  EXPECT_EQ(start([&](Application& app) {
              app_seen = &app;
              return Outcome::ok();
            }),
            0);
  EXPECT_THAT(shell.journal, ::testing::IsSupersetOf({"exit 0", "hide main", "hide entry"}));
  // Hiding the entry is the last journaled step, after the exit.
  EXPECT_EQ(shell.journal.back(), "hide entry");
}

TEST_F(AssemblyTest, CloseRequestHidesTheWindowAndTheProgramGoesOn) {
  shell.after_ready.push_back([&] { shell.send("main", WindowEvent::CloseRequested); });
  shell.after_ready.push_back([&] { shell.send("entry", WindowEvent::CloseRequested); });
  EXPECT_EQ(start([](Application&) { return Outcome::ok(); }), 0);
  EXPECT_THAT(shell.journal, ::testing::IsSupersetOf({"hide main", "hide entry"}));
  // Close requests only hide: no exit appears in the journal.
  EXPECT_THAT(shell.journal, ::testing::Not(::testing::Contains(::testing::StartsWith("exit"))));
  // Both windows still exist after being closed.
  EXPECT_EQ(shell.windows.size(), 2u);
}

TEST_F(AssemblyTest, FocusChangesReachThatWindowsPage) {
  // The entry is readied first; the board's page is never readied or focused and receives nothing.
  shell.after_ready.push_back([&] { shell.page_call("entry", R"({"cmd": "page.ready"})"); });
  shell.after_ready.push_back([&] { shell.send("entry", WindowEvent::FocusGained); });
  shell.after_ready.push_back([&] { shell.send("entry", WindowEvent::FocusLost); });
  start([](Application&) { return Outcome::ok(); });
  const auto& entry = shell.windows.back();
  EXPECT_THAT(entry.received,
              ElementsAre(std::pair<std::string, std::string>{"quillet:focus", "true"},
                          std::pair<std::string, std::string>{"quillet:focus", "false"}));
  EXPECT_THAT(shell.windows.front().received, ::testing::IsEmpty());
}

// Only once: a page loaded again later finds the heap in use, not start-up's leftovers.
TEST_F(AssemblyTest, StartUpLeftoversAreHandedBackOnceBothPagesFirstRun) {
  std::vector<std::size_t> handed_back;
  // Each settle records the count that run_delayed returns at that point. Expected 0, 0, 1, 0:
  // nothing before any page runs, nothing after only the board, one once the entry also runs, and
  // nothing after the entry loads again.
  const auto settle = [&] { handed_back.push_back(fakes.main_thread.run_delayed()); };
  const auto ready = [&](const char* label) {
    // label is copied into the returned lambda because that lambda runs after ready returns.
    return [&, label] { shell.page_call(label, R"({"cmd": "page.ready"})"); };
  };
  for (const auto& step : std::vector<std::function<void()>>{
           settle, ready("main"), settle, ready("entry"), settle,
           [&] { shell.send("entry", WindowEvent::PageLoading); }, ready("entry"), settle}) {
    shell.after_ready.push_back(step);
  }
  start([](Application&) { return Outcome::ok(); });
  EXPECT_THAT(handed_back, ElementsAre(0, 0, 1, 0));
}

TEST_F(AssemblyTest, EventsWaitAgainForAPageThatWasLostOrIsLoadingAgain) {
  // Both a lost page and a page loading again must make the board wait for its next page.ready.
  for (const WindowEvent gone : {WindowEvent::PageLost, WindowEvent::PageLoading}) {
    // A fresh fake set per round, so each round starts with no windows, journal or queued steps.
    testing::FakePlatformServices fresh;
    FakeShell& s = fresh.shell;
    s.after_ready.push_back([&] { s.page_call("main", R"({"cmd": "page.ready"})"); });
    s.after_ready.push_back([&] { s.send("main", gone); });
    s.after_ready.push_back([&] {
      // The entry emits tasks-changed while the board's page is gone or loading; the board must
      // get it only after its next page.ready.
      s.page_call("entry", R"({"cmd": "event.emit", "args": {"event": "tasks-changed"}})");
    });
    std::vector<std::pair<std::string, std::string>> before_ready;
    s.after_ready.push_back([&] {
      before_ready = s.windows.front().received;
      s.page_call("main", R"({"cmd": "page.ready"})");
    });
    start_application(shell_config(), fresh.services(), diagnostics,
                      [](Application&) { return Outcome::ok(); });
    // The event's number labels which round failed.
    EXPECT_THAT(before_ready, ::testing::IsEmpty()) << int(gone);
    EXPECT_THAT(s.windows.front().received,
                ElementsAre(std::pair<std::string, std::string>{"tasks-changed", "null"}))
        << int(gone);
  }
}

TEST_F(AssemblyTest, APageCommandReachesTheBoardAndItsPage) {
  shell.after_ready.push_back([&] { shell.page_call("main", R"({"cmd": "page.ready"})"); });
  std::string reply;
  std::string pin_mode;
  shell.after_ready.push_back([&] {
    // set_pin_mode with mode top must reply ok null, keep the board above, store the mode and tell
    // the page click-through is off.
    shell.page_call("main", R"({"cmd": "set_pin_mode", "args": {"mode": "top"}})");
    reply = shell.last_reply;
    pin_mode = app_seen->pin_state.get();
  });
  start([&](Application& app) {
    app_seen = &app;
    return Outcome::ok();
  });
  EXPECT_EQ(reply, "ok null");
  EXPECT_THAT(shell.journal, ::testing::Contains("keep_above on main"));
  EXPECT_EQ(pin_mode, "top");
  EXPECT_THAT(shell.windows.front().received,
              ElementsAre(std::pair<std::string, std::string>{"click-through-changed", "false"}));
}

TEST_F(AssemblyTest, TheBoardLosingFocusFollowsTheRulesAndTellsItsPage) {
  shell.after_ready.push_back([&] { shell.page_call("main", R"({"cmd": "page.ready"})"); });
  shell.after_ready.push_back([&] {
    // In desktop pin mode, losing focus lowers the board and still sends the page its focus
    // message.
    app_seen->pin_state.set("desktop");
    shell.send("main", WindowEvent::FocusLost);
  });
  start([&](Application& app) {
    app_seen = &app;
    return Outcome::ok();
  });
  EXPECT_THAT(shell.journal, ::testing::Contains("lower main"));
  EXPECT_THAT(shell.windows.front().received,
              ElementsAre(std::pair<std::string, std::string>{"quillet:focus", "false"}));
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

// Two runs of the program on one data folder: the first moves the board and quits.
class BoardPlaceAssemblyTest : public ::testing::Test {
 protected:
  // Runs the program once: while_running runs after start-up, then the app quits, and the board
  // window is returned. app is set by the hook before that step uses it.
  Window* start_and_quit(testing::FakePlatformServices& fakes,
                         const std::function<void(testing::FakeShell&)>& while_running) {
    Application* app = nullptr;
    fakes.shell.after_ready.push_back([&] {
      while_running(fakes.shell);
      app->actions.quit_app();
    });
    EXPECT_EQ(start_application(shell_config(), fakes.services(), diagnostics,
                                [&](Application& started) {
                                  app = &started;
                                  return Outcome::ok();
                                }),
              0);
    return fakes.shell.find_window("main");
  }

  testing::TempDir home;
  std::ostringstream diagnostics;
};

TEST_F(BoardPlaceAssemblyTest, TheBoardStartsWhereItWasLeft) {
  testing::FakePlatformServices first(home.path());
  start_and_quit(first, [](testing::FakeShell& shell) {
    auto& board = shell.windows.front();
    board.facts_value.outer_position = {200, 150};
    board.facts_value.inner_size = {400, 600};
    // The place is given through the fake window's facts, then PlaceChanged makes the program take
    // it.
    shell.send("main", WindowEvent::PlaceChanged);
  });
  testing::FakePlatformServices second(home.path());
  start_and_quit(second, [](testing::FakeShell&) {});
  const auto& board = second.shell.windows.front().window_config;
  // The second run opens the board at the stored place and size, while the entry window stays
  // centred.
  EXPECT_FALSE(board.centered);
  EXPECT_EQ(board.position, (LogicalPoint{200, 150}));
  EXPECT_EQ(board.size, (LogicalSize{400, 600}));
  EXPECT_TRUE(second.shell.windows.back().window_config.centered);
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(BoardPlaceAssemblyTest, ABoardLeftOnAMonitorThatIsGoneStartsCentred) {
  testing::FakePlatformServices first(home.path());
  // Only the first run has that last monitor with a scale factor of 1, and the board is placed at
  // x 2000.
  first.screen.list.back().scale_factor = 1;
  start_and_quit(first, [](testing::FakeShell& shell) {
    shell.windows.front().facts_value.outer_position = {2000, 150};
    shell.windows.front().facts_value.inner_size = {400, 600};
    shell.send("main", WindowEvent::PlaceChanged);
  });
  testing::FakePlatformServices second(home.path());
  // With that monitor gone, the board is centred at 340 by 540 instead of the stored place and its
  // 400 by 600 size.
  second.screen.list.pop_back();
  start_and_quit(second, [](testing::FakeShell&) {});
  const auto& board = second.shell.windows.front().window_config;
  EXPECT_TRUE(board.centered);
  EXPECT_EQ(board.position, std::nullopt);
  EXPECT_EQ(board.size, (LogicalSize{340, 540}));
}

}  // namespace
}  // namespace quillet
