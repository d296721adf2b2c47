/*
 * Checks that a WorkerPool keeps running jobs after earlier jobs throw, whether a standard
 * exception or a plain int.
 */
#include "store/worker_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace quillet {
namespace {

TEST(WorkerPool, AJobThatThrowsLeavesTheWorkersRunning) {
  WorkerPool pool(1);
  pool.post([] { throw std::runtime_error("a job's own failure"); });
  pool.post([] { throw 7; });
  std::promise<int> later;
  pool.post([&] { later.set_value(42); });
  // Blocks until the third job has run on the pool's single worker.
  EXPECT_EQ(later.get_future().get(), 42);
}

}  // namespace
}  // namespace quillet
