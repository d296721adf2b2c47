#pragma once

#include <chrono>
#include <functional>

namespace quillet {

// Runs work on the event-loop thread, in the order it was posted. Callable from any thread.
class MainThreadPoster {
 public:
  virtual ~MainThreadPoster() = default;
  virtual void post(std::function<void()> work) = 0;
  // Runs work on the event-loop thread once `delay` has passed; called on that thread.
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace quillet
