#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace quillet {

// What a pin mode does to the board. Only "top" and "desktop", byte for byte, do anything; every
// other text, the empty one included, leaves an ordinary window.
enum class PinEffect { Ordinary, Top, Desktop };

inline PinEffect pin_effect(std::string_view mode) {
  if (mode == "top") return PinEffect::Top;
  if (mode == "desktop") return PinEffect::Desktop;
  return PinEffect::Ordinary;
}

// The board's current pin mode as last sent by its page: the empty text until then, which acts as
// "none". Read from the event-loop thread and written by commands; the lock is never held while
// waiting on the window layer.
class PinState {
 public:
  std::string get() const {
    std::lock_guard lock(mutex_);
    return mode_;
  }
  void set(std::string mode) {
    std::lock_guard lock(mutex_);
    mode_ = std::move(mode);
  }

 private:
  mutable std::mutex mutex_;
  std::string mode_;
};

struct ClickThroughFlags {
  std::atomic<bool> click_through_enabled{false};
  std::atomic<bool> hover_watcher_running{false};
};

}  // namespace quillet
