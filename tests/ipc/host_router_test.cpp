/*
 * Tests the host router, which takes each JSON call from a page and answers it through a page
 * reply. It refuses malformed calls, calls nested too deeply and operations outside the window
 * grant. Window changes and queries go to the shell, events go to the event hub, and named
 * commands go to the dispatcher. Database calls are carried out by the bridge's workers and
 * answered through the fake main thread. The fixture wires the shell's page-call handler to
 * `route`, so `call` goes through the same path a page would. An empty `shell.journal` is how the
 * tests show that a call changed nothing.
 */
#include "ipc/host_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_user_dirs.h"
#include "fakes/wait_for.h"
#include "product/shell_config.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using testing::FakeWindow;
using ::testing::IsEmpty;

// The router over fake windows, with the real database bridge on a fresh data folder and the
// real event hub and window grant.
class PageCalls : public ::testing::Test {
 protected:
  // Windows are created before the handler is set and the journal is cleared, so only entries
  // caused by the calls themselves remain.
  PageCalls() {
    for (const auto& window_config : shell_config().windows)
      (void)shell.create_window(window_config);
    shell.set_page_call_handler([this](Window& from, const std::string& message, PageReply reply) {
      router.route(from, message, std::move(reply));
    });
    shell.journal.clear();
  }

  // `last_reply` is the fake's record of the answer: "ok " plus the JSON result, or "error " plus
  // the message.
  std::string call(const std::string& label, const std::string& message) {
    shell.page_call(label, message);
    return shell.last_reply;
  }
  FakeWindow& window(const std::string& label) {
    return static_cast<FakeWindow&>(*shell.find_window(label));
  }

  testing::TempDir temp;
  testing::FakeUserDirs dirs{temp.path()};
  testing::FakeShell shell;
  testing::FakeScreen screen;
  testing::FakeMainThread main_thread;
  MigrationRegistry migrations;
  // Members are built in declaration order. `temp` and `dirs` must come before `database`, which
  // is given a data folder under them. All the parts the router holds must also be declared before
  // `router`.
  DatabaseBridge database{migrations, DataFolder(dirs, shell_config().identifier), 2};
  EventHub events{shell, shell_config()};
  WindowGrant grant{shell_config(), shell, screen};
  CommandDispatcher dispatcher;
  HostRouter router{{events, database, main_thread, grant, dispatcher}};
};
TEST_F(PageCalls, MalformedCallsAreRefusedAndChangeNothing) {
  // Each refusal names its stage: the JSON text, then the call's shape, then each argument, then
  // the target window. The value 1e20 is refused as "not a number" for a position. A label naming
  // no window is refused before anything is done to a window.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "error malformed call: malformed JSON"},
      {"[\"window.hide\"]", "error malformed call: expected an object with a \"cmd\" text"},
      {"{}", "error malformed call: expected an object with a \"cmd\" text"},
      {"{\"cmd\": 5}", "error malformed call: expected an object with a \"cmd\" text"},
      {"{\"cmd\": \"window.hide\", \"args\": [1]}",
       "error window.hide: \"args\" must be an object"},
      {"{\"cmd\": \"window.set_position\", \"args\": {\"x\": 1}}",
       "error window.set_position: argument \"y\" must be a number"},
      {"{\"cmd\": \"window.set_size\", \"args\": {\"width\": \"wide\", \"height\": 1}}",
       "error window.set_size: argument \"width\" must be a number"},
      {"{\"cmd\": \"window.hide\", \"args\": {\"label\": \"nope\"}}",
       "error window not found: nope"},
      {"{\"cmd\": \"window.set_position\", \"args\": {\"x\": 1e20, \"y\": 0}}",
       "error window.set_position: argument \"x\" must be a number"},
      {"{\"cmd\": \"event.emit\", \"args\": {\"payload\": 1}}",
       "error event.emit: argument \"event\" must be a string"},
  };
  for (const auto& [message, reply] : cases) EXPECT_EQ(call("main", message), reply) << message;
  EXPECT_THAT(shell.journal, IsEmpty());
}

// For example, depth 3 gives "[[[]]]".
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(PageCalls, CallsNestedTooDeeplyAreRefusedAndChangeNothing) {
  int commands_run = 0;
  dispatcher.add("set_pin_mode", [&](const nlohmann::json&, const CommandReply& reply) {
    ++commands_run;
    reply.resolve(nullptr);
  });
  // Main is made ready first, so any event that got through would be delivered at once. That is
  // why the empty `received` below proves that none was emitted.
  ASSERT_EQ(call("main", R"({"cmd": "page.ready"})"), "ok null");
  // The nesting check applies to the whole text, whichever command the nested value sits under.
  const std::string too_deep = "error malformed call: malformed JSON: nested deeper than 64 levels";
  // The call object and "args" take two levels of the 64.
  const std::pair<std::string, std::string> cases[] = {
      {nested_arrays(65000), too_deep},
      {R"({"cmd": "event.emit", "args": {"event": "tasks-changed", "payload": )" +
           nested_arrays(65000) + "}}",
       too_deep},
      {R"({"cmd": "set_pin_mode", "args": {"mode": "top", "extra": )" + nested_arrays(65000) + "}}",
       too_deep},
      {R"({"cmd": "set_pin_mode", "args": {"mode": "top", "extra": )" + nested_arrays(63) + "}}",
       too_deep},
      {std::string(R"({"cmd": "set_pin_mode", "args": {"mode": "top"}})") + '\0',
       "error malformed call: malformed JSON: a NUL byte in the text"},
  };
  // Only the first 80 characters are printed, because the deep cases are 130000 characters long.
  for (const auto& [message, reply] : cases) {
    EXPECT_EQ(call("main", message), reply) << message.substr(0, 80);
  }
  EXPECT_EQ(commands_run, 0);
  EXPECT_EQ(window("main").received.size(), 0u);  // not printed: a refused payload is huge
  EXPECT_THAT(shell.journal, IsEmpty());

  // Right at the limit the call goes through.
  EXPECT_EQ(call("main", R"({"cmd": "set_pin_mode", "args": {"mode": "top", "extra": )" +
                             nested_arrays(62) + "}}"),
            "ok null");
  // The single handler run comes from the 62-deep call: 62 plus the two levels of the call and its
  // "args" makes exactly 64.
  EXPECT_EQ(commands_run, 1);
}

TEST_F(PageCalls, OperationsOutsideTheGrantAreRefusedByName) {
  // These operations are refused by name before their arguments are looked at, even though each is
  // given a "value" argument.
  for (const char* name :
       {"window.set_always_on_top", "window.set_always_on_bottom",
        "window.set_ignore_cursor_events", "window.set_decorations", "window.set_shadow",
        "window.set_min_size", "window.set_max_size", "window.minimize", "window.maximize",
        "window.close", "window.destroy", "window.create", "webview.create"}) {
    EXPECT_EQ(call("main", std::string("{\"cmd\": \"") + name + "\", \"args\": {\"value\": true}}"),
              std::string("error not allowed: ") + name);
  }
  // Nothing is added to the dispatcher in this test, so every one of these names is unknown.
  // "SET_PIN_MODE" shows that names are matched case for case.
  for (const char* name : {"show_main", "quit", "SET_PIN_MODE", "db", "register_hotkey"}) {
    EXPECT_EQ(call("main", std::string("{\"cmd\": \"") + name + "\"}"),
              std::string("error unknown command: ") + name);
  }
  EXPECT_THAT(shell.journal, IsEmpty());
}

// With no "label", a window call acts on the calling window. With one, it acts on the named
// window, as with the hide sent from entry to main.
TEST_F(PageCalls, WindowChangesActOnTheCallersWindowOrTheOneNamed) {
  EXPECT_EQ(call("entry", R"({"cmd": "window.show"})"), "ok null");
  EXPECT_EQ(call("entry", R"({"cmd": "window.set_position", "args": {"x": 10, "y": 20}})"),
            "ok null");
  EXPECT_EQ(call("entry", R"({"cmd": "window.hide", "args": {"label": "main"}})"), "ok null");
  EXPECT_EQ(call("main", R"({"cmd": "window.set_size", "args": {"width": 400, "height": 600}})"),
            "ok null");
  EXPECT_EQ(call("main", R"({"cmd": "window.start_dragging"})"), "ok null");
  EXPECT_EQ(call("main", R"({"cmd": "window.toggle_maximize"})"), "ok null");
  // The fixed-size quick entry does not maximise.
  EXPECT_EQ(call("entry", R"({"cmd": "window.toggle_maximize"})"), "ok null");
  EXPECT_EQ(call("main", R"({"cmd": "window.center"})"), "ok null");
  EXPECT_EQ(call("main", R"({"cmd": "window.set_focus"})"), "ok null");
  // `start_dragging` is journaled as "start_move_drag". The fixed-size entry's `toggle_maximize`
  // answers ok but adds no entry.
  EXPECT_THAT(shell.journal, ElementsAre("show entry", "set_position 10,20 entry", "hide main",
                                         "set_size 400x600 main", "start_move_drag main",
                                         "toggle_maximize main", "center main", "focus main"));
}

TEST_F(PageCalls, WindowQueries) {
  window("main").visible = true;
  window("main").facts_value.inner_size = {340, 540};
  window("main").facts_value.outer_position = {1500, 100};
  window("main").facts_value.outer_size = {340, 540};
  window("main").facts_value.dark_theme = true;
  // Answers are read from the fake window's state and the fake screen. Objects are written with
  // their keys in sorted order ("height" before "width"). The list follows the order of the
  // windows in the shell config.
  const std::pair<const char*, const char*> cases[] = {
      {"window.label", "ok \"main\""},
      {"window.title", "ok \"Quillet\""},
      {"window.theme", "ok \"dark\""},
      {"window.is_visible", "ok true"},
      {"window.is_resizable", "ok true"},
      {"window.inner_size", "ok {\"height\":540,\"width\":340}"},
      {"window.cursor_position", "ok {\"x\":10,\"y\":20}"},
      {"window.list", "ok [\"main\",\"entry\"]"},
  };
  for (const auto& [name, reply] : cases) {
    EXPECT_EQ(call("main", std::string("{\"cmd\": \"") + name + "\"}"), reply) << name;
  }
  EXPECT_THAT(call("main", R"({"cmd": "window.current_monitor"})"),
              ::testing::HasSubstr("\"two\""));
  EXPECT_THAT(call("main", R"({"cmd": "window.primary_monitor"})"),
              ::testing::HasSubstr("\"one\""));
  // A point on no monitor answers null rather than an error.
  EXPECT_EQ(call("main", R"({"cmd": "window.monitor_from_point", "args": {"x": -5, "y": 0}})"),
            "ok null");
  EXPECT_EQ(call("entry", R"({"cmd": "window.label"})"), "ok \"entry\"");
  EXPECT_EQ(call("entry", R"({"cmd": "window.is_visible"})"), "ok false");
  EXPECT_THAT(shell.journal, IsEmpty());
}

TEST_F(PageCalls, EventsWaitForTheirPageAndReachEveryWindow) {
  EXPECT_EQ(call("entry",
                 R"({"cmd": "event.emit", "args": {"event": "tasks-changed", "payload": 1733}})"),
            "ok null");
  // An event emitted from entry waits for main, which has not yet sent "page.ready".
  EXPECT_THAT(window("main").received, IsEmpty());
  EXPECT_EQ(call("main", R"({"cmd": "page.ready"})"), "ok null");
  EXPECT_THAT(window("main").received,
              ElementsAre(std::pair<std::string, std::string>{"tasks-changed", "1733"}));
  EXPECT_THAT(window("entry").received, IsEmpty());

  // Once entry is ready it gets the same event too, so `event.emit` reaches the sender's own
  // window as well.
  EXPECT_EQ(call("entry", R"({"cmd": "page.ready"})"), "ok null");
  EXPECT_EQ(window("entry").received.size(), 1u);
  EXPECT_EQ(
      call(
          "main",
          R"({"cmd": "event.emit_to", "args": {"label": "entry", "event": "x", "payload": {"a": [1, "中"]}}})"),
      "ok null");
  // The payload is re-serialised compactly: spaces are dropped and the non-ASCII text is kept as
  // it is.
  EXPECT_EQ(window("entry").received.back(),
            (std::pair<std::string, std::string>{"x", R"({"a":[1,"中"]})"}));
  EXPECT_EQ(window("main").received.size(), 1u);
}

TEST_F(PageCalls, CommandsGoToTheDispatcher) {
  std::string seen;
  // The handler gets the parsed "args" object, and what it resolves becomes the "ok" reply.
  dispatcher.add("set_pin_mode", [&](const nlohmann::json& args, const CommandReply& reply) {
    seen = args.dump();
    reply.resolve(nullptr);
  });
  EXPECT_EQ(call("main", R"({"cmd": "set_pin_mode", "args": {"mode": "top"}})"), "ok null");
  EXPECT_EQ(seen, R"({"mode":"top"})");
}

TEST_F(PageCalls, WhatAHandlerThrowsBecomesOneErrorReply) {
  // The router is called from the platform's C callback: nothing may be thrown through it.
  dispatcher.add("typed", [](const nlohmann::json& args, const CommandReply& reply) {
    reply.resolve(args.at("n").get<int>() + 1);
  });
  dispatcher.add("answers_then_throws", [](const nlohmann::json&, const CommandReply& reply) {
    reply.resolve(nullptr);
    throw std::runtime_error("too late");
  });
  dispatcher.add("throws_no_exception",
                 [](const nlohmann::json&, const CommandReply&) { throw 42; });
  ASSERT_EQ(call("main", R"({"cmd": "page.ready"})"), "ok null");
  // `page.ready` was sent first, so `event.emit_to` tries to deliver at once. `page_throws` makes
  // that delivery throw, which turns into the "page gone" error.
  window("main").page_throws = true;
  struct Case {
    const char* message;
    std::vector<std::string> replies;
  };
  // A standard exception's own text follows the command name. A handler that resolves and then
  // throws keeps its single "ok" reply. A thrown non-exception value becomes a generic failure
  // message.
  const Case cases[] = {
      {R"({"cmd": "typed", "args": {"n": 1}})", {"ok 2"}},
      {R"({"cmd": "typed", "args": {"n": "one"}})",
       {"error typed: [json.exception.type_error.302] type must be number, but is string"}},
      {R"({"cmd": "typed"})", {"error typed: [json.exception.out_of_range.403] key 'n' not found"}},
      {R"({"cmd": "answers_then_throws"})", {"ok null"}},
      {R"({"cmd": "throws_no_exception"})", {"error throws_no_exception: the host failed"}},
      {R"({"cmd": "event.emit_to", "args": {"label": "main", "event": "x"}})",
       {"error event.emit_to: page gone"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> replies;
    // `route` is called directly with a hand-built reply. This makes it possible to collect every
    // answer and check that each call yields exactly one.
    EXPECT_NO_THROW(router.route(
        window("main"), c.message,
        PageReply{[&](const std::string& json) { replies.push_back("ok " + json); },
                  [&](const std::string& error) { replies.push_back("error " + error); }}))
        << c.message;
    EXPECT_EQ(replies, c.replies) << c.message;
  }
}

TEST_F(PageCalls, DatabaseRepliesArriveOnTheEventLoop) {
  shell.page_call("main", R"({"cmd": "db.load", "args": {"db": "sqlite:todo.db"}})");
  // The worker finishes elsewhere; the page hears of it only when the loop runs the reply.
  const auto deadline = std::chrono::steady_clock::now() + testing::kHangDeadline;
  // The loop stops once `run_pending` runs something or the deadline passes. Until then the page
  // has no answer, and `last_reply` keeps the fake's "<no reply>".
  while (!main_thread.run_pending() && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(shell.last_reply, "<no reply>");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(shell.last_reply, "ok \"sqlite:todo.db\"");
  // "db.drop" is not a known command, so it is refused as unknown rather than handled as a
  // database call.
  EXPECT_EQ(call("main", R"({"cmd": "db.drop"})"), "error unknown command: db.drop");
}

TEST_F(PageCalls, ADatabaseReplyIsLetGoOnTheEventLoop) {
  // What a reply holds belongs to the event-loop thread; a worker must never drop the last copy.
  struct Sentinel {
    // The sentinel records the thread it is destroyed on.
    explicit Sentinel(std::thread::id* where) : released_on(where) {}
    ~Sentinel() { *released_on = std::this_thread::get_id(); }
    std::thread::id* released_on;
  };
  std::thread::id released_on;
  bool answered = false;
  main_thread.hold_poster = true;
  {
    auto sentinel = std::make_shared<Sentinel>(&released_on);
    // Both callbacks hold copies of the sentinel. Once this scope ends, those copies are its only
    // owners, so it is destroyed wherever the last copy of the reply is let go.
    router.route(window("main"), R"({"cmd": "db.load", "args": {"db": "sqlite:todo.db"}})",
                 PageReply{[sentinel, &answered](const std::string&) { answered = true; },
                           [sentinel, &answered](const std::string&) { answered = true; }});
  }
  ASSERT_TRUE(testing::wait_for([&] {
    main_thread.run_pending();
    return answered;
  }));
  // The worker resumes only now; anything it still held goes with it. Both workers busy with the
  // next two requests at once have each finished the job before, and let go of what it held.
  int later = 0;
  // Two more loads keep the workers busy. A worker takes a new request only after it has finished
  // the one before and let go of what that one held.
  for (int i = 0; i < 2; ++i) {
    router.route(window("main"), R"({"cmd": "db.load", "args": {"db": "sqlite:todo.db"}})",
                 PageReply{[&later](const std::string&) { ++later; },
                           [&later](const std::string&) { ++later; }});
  }
  // When two replies are queued, the earlier work has been released, and the sentinel must already
  // be gone.
  ASSERT_TRUE(testing::wait_for([&] { return main_thread.queued() == 2; }));
  // The sentinel was destroyed on the test thread, which runs the posted reply. If it had been
  // dropped on a worker, or never dropped at all, the id would differ.
  EXPECT_EQ(released_on, std::this_thread::get_id());
  ASSERT_TRUE(testing::wait_for([&] {
    main_thread.run_pending();
    return later == 2;
  }));
}

}  // namespace
}  // namespace quillet
