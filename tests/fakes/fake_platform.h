#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/main_thread.h"
#include "platform/pointer_probe.h"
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
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    const auto posted = ++posted_;
    // Holding the poster until its work has run (and is gone) shows what the poster itself
    // still keeps afterwards.
    if (hold_poster) ran_.wait(lock, [&] { return done_ >= posted; });
  }
  // Delayed work waits, in order, until the test says its time has come.
  void post_after(std::chrono::milliseconds delay, std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    delayed_.push_back({delay, std::move(work)});
  }
  // Runs the delayed work posted so far; how many there were.
  std::size_t run_delayed() {
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(delayed_);
    }
    for (auto& [delay, work] : now) work();
    return now.size();
  }
  // Runs what has been posted so far; false when there was nothing.
  bool run_pending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(queue_);
    }
    for (auto& work : now) work();
    const bool any = !now.empty();
    now.clear();
    {
      std::lock_guard lock(mutex_);
      done_ = posted_;
    }
    ran_.notify_all();
    return any;
  }

  // How much posted work waits to be run.
  std::size_t queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  bool hold_poster = false;

 private:
  std::mutex mutex_;
  std::condition_variable ran_;
  std::deque<std::function<void()>> queue_;
  std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed_;
  std::size_t posted_ = 0;
  std::size_t done_ = 0;
};

// Pointer and board rectangle as the test sets them; shared with every probe it opens and with
// every copy.
class FakePointerProbes final : public PointerProbeSource {
 public:
  struct State {
    std::mutex mutex;
    std::optional<PixelPoint> pointer;
    std::optional<PixelRect> frame;
    double scale = 1;
    int polls = 0;
    bool unreachable = false;
  };

  PointerProbeFactory for_window(Window&) override {
    auto state = state_;
    return [state]() -> std::unique_ptr<PointerProbe> {
      std::lock_guard lock(state->mutex);
      if (state->unreachable) return nullptr;
      return std::make_unique<Probe>(state);
    };
  }

  // As when the window system cannot be reached: no probe opens.
  void set_unreachable(bool unreachable) {
    std::lock_guard lock(state_->mutex);
    state_->unreachable = unreachable;
  }

  void set(std::optional<PixelPoint> pointer, std::optional<PixelRect> frame) {
    std::lock_guard lock(state_->mutex);
    state_->pointer = pointer;
    state_->frame = frame;
  }
  void set_scale(double scale) {
    std::lock_guard lock(state_->mutex);
    state_->scale = scale;
  }
  int polls() {
    std::lock_guard lock(state_->mutex);
    return state_->polls;
  }

 private:
  class Probe final : public PointerProbe {
   public:
    explicit Probe(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::optional<PixelPoint> pointer() override {
      std::lock_guard lock(state_->mutex);
      ++state_->polls;
      return state_->pointer;
    }
    std::optional<PixelRect> board_frame() override {
      std::lock_guard lock(state_->mutex);
      return state_->frame;
    }
    double board_scale() override {
      std::lock_guard lock(state_->mutex);
      return state_->scale;
    }

   private:
    std::shared_ptr<State> state_;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quillet::testing
