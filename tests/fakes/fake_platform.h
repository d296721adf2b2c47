#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/main_thread.h"
#include "platform/screen.h"

namespace quillet::testing {

class FakeScreen final : public Screen {
 public:
  std::vector<MonitorInfo> monitors() const override { return list; }
  std::optional<MonitorInfo> primary_monitor() const override {
    if (list.empty()) return std::nullopt;
    return list.front();
  }
  PixelPoint cursor_position() const override { return cursor; }

  std::vector<MonitorInfo> list{{"one", {0, 0, 1280, 800}, {0, 0, 1280, 770}, 1},
                                {"two", {1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, 2}};
  PixelPoint cursor{10, 20};
};

// Collects posted work; the test runs it as the event loop would.
class FakeMainThread final : public MainThreadPoster {
 public:
  void post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // Runs what has been posted so far; false when there was nothing.
  bool run_pending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(queue_);
    }
    for (auto& work : now) work();
    return !now.empty();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace quillet::testing
