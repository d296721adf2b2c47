#include "platform/linux/glib/glib_main_thread.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

// Non-blocking iterations until one dispatches nothing, which drains every source already ready on
// the default context.
void run_pending_work() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// GlibMainThread::post queues work onto the default GLib main context from any thread, and the
// work runs only when that loop is iterated, here by run_pending_work. Work runs in the order it
// was posted, on the thread that iterates the loop, and an item that throws is reported on
// standard error while the items after it still run.
TEST(GlibMainThread, WorkRunsOnTheLoopInTheOrderItWasPosted) {
  GlibMainThread main_thread;
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  // The posts come from another thread, which is joined before the loop turns, so the work must
  // wait for the loop and then run on this thread, not on the poster's.
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) {
      // i is copied into each lambda, so each item records its own index, 0 to 2.
      main_thread.post([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  poster.join();
  main_thread.post([&] { ran.push_back(3); });
  EXPECT_TRUE(ran.empty()) << "posting never runs the work at once";
  run_pending_work();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(GlibMainThread, WorkThatThrowsIsReportedAndTheWorkAfterItStillRuns) {
  GlibMainThread main_thread;
  std::vector<std::string> ran;
  main_thread.post([&] { ran.push_back("before"); });
  main_thread.post([&] {
    ran.push_back("throws");
    throw std::runtime_error("the reply has nowhere to go");
  });
  main_thread.post([&] { ran.push_back("after"); });
  ::testing::internal::CaptureStderr();
  run_pending_work();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quillet: posted work: the reply has nowhere to go\n");
  EXPECT_EQ(ran, (std::vector<std::string>{"before", "throws", "after"}));
}

}  // namespace
}  // namespace quillet
