/*
 * Exercises the event hub's hold-back of events for pages that are not ready. An event to a ready
 * window is delivered at once. An event to a window that is not ready is queued and flushed in
 * order when the window is marked ready, and is delivered only once. Each queue is capped at
 * `kMaxWaitingEvents` and keeps the newest entries. "tasks-changed" entries are collapsed to the
 * latest one, so they never push other events out. Every window in the shell config is created
 * before the hub is used.
 */
#include "ipc/event_hub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_shell.h"
#include "product/shell_config.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Received = std::pair<std::string, std::string>;

class Events : public ::testing::Test {
 protected:
  // Creation results are discarded; the tests look windows up by label through `window()`.
  Events() {
    for (const auto& window_config : shell_config().windows)
      (void)shell.create_window(window_config);
  }
  testing::FakeWindow& window(const char* label) {
    return static_cast<testing::FakeWindow&>(*shell.find_window(label));
  }

  testing::FakeShell shell;
  EventHub hub{shell, shell_config()};
};

TEST_F(Events, APageThatLoadsAgainGetsNothingUntilItListensAgain) {
  hub.mark_ready("main");
  hub.emit_to("main", "a", "1");
  hub.mark_unready("main");
  hub.emit_to("main", "b", "2");
  hub.emit_to("main", "c", "3");
  EXPECT_THAT(window("main").received, ElementsAre(Received{"a", "1"}));
  hub.mark_ready("main");
  EXPECT_THAT(window("main").received,
              ElementsAre(Received{"a", "1"}, Received{"b", "2"}, Received{"c", "3"}));
  // Delivered once: a second ready sends nothing again.
  hub.mark_ready("main");
  EXPECT_EQ(window("main").received.size(), 3u);
}

TEST_F(Events, AnEventToAllWaitsOnlyForThePagesNotReady) {
  hub.mark_ready("entry");
  hub.emit_all("x", "null");
  // An unknown label reaches no window and leaves the other windows' queues alone.
  hub.emit_to("nowhere", "y", "null");
  EXPECT_THAT(window("entry").received, ElementsAre(Received{"x", "null"}));
  EXPECT_THAT(window("main").received, IsEmpty());
  hub.mark_ready("main");
  EXPECT_THAT(window("main").received, ElementsAre(Received{"x", "null"}));
}

TEST_F(Events, APageThatNeverListensHoldsOnlyTheNewestEvents) {
  // With 36 more events than the cap, the 36 oldest are dropped. For example, payloads "0" to "35"
  // are lost and the first one delivered is "36".
  const int sent = static_cast<int>(kMaxWaitingEvents) + 36;
  for (int i = 0; i < sent; ++i) hub.emit_to("main", "e", std::to_string(i));
  hub.mark_ready("main");
  const auto& got = window("main").received;
  ASSERT_EQ(got.size(), kMaxWaitingEvents);
  EXPECT_EQ(got.front(), (Received{"e", std::to_string(sent - kMaxWaitingEvents)}));
  EXPECT_EQ(got.back(), (Received{"e", std::to_string(sent - 1)}));
}

TEST_F(Events, OnlyTheNewestTasksChangedWaits) {
  struct Case {
    std::vector<Received> sent;
    std::vector<Received> delivered;
  };
  // In the second case, the older "tasks-changed" is removed and the newer one stays in its own
  // later place, after "click-through-changed".
  const Case cases[] = {
      {{{"tasks-changed", "1"}, {"tasks-changed", "2"}}, {{"tasks-changed", "2"}}},
      {{{"tasks-changed", "1"}, {"click-through-changed", "false"}, {"tasks-changed", "null"}},
       {{"click-through-changed", "false"}, {"tasks-changed", "null"}}},
      // Other events are kept, each of them.
      {{{"x", "1"}, {"x", "1"}}, {{"x", "1"}, {"x", "1"}}},
  };
  for (const auto& c : cases) {
    window("main").received.clear();
    // Marking the window unready and clearing `received` restarts each case, so every emit is
    // queued rather than sent.
    hub.mark_unready("main");
    for (const auto& [event, payload] : c.sent) hub.emit_to("main", event, payload);
    hub.mark_ready("main");
    EXPECT_EQ(window("main").received, c.delivered);
  }
}

TEST_F(Events, ManyTasksChangedDoNotPushOutOtherEvents) {
  hub.emit_to("main", "click-through-changed", "false");
  // Three times the cap in "tasks-changed" still collapses to one entry, so the single earlier
  // event survives alongside the last payload.
  for (int i = 0; i < 3 * static_cast<int>(kMaxWaitingEvents); ++i) {
    hub.emit_to("main", "tasks-changed", std::to_string(i));
  }
  hub.mark_ready("main");
  EXPECT_THAT(window("main").received,
              ElementsAre(Received{"click-through-changed", "false"},
                          Received{"tasks-changed", std::to_string(3 * kMaxWaitingEvents - 1)}));
}

}  // namespace
}  // namespace quillet
