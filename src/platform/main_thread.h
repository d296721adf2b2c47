#pragma once

#include <functional>

namespace quillet {

// Runs work on the event-loop thread, in the order it was posted. Callable from any thread.
class MainThreadPoster {
 public:
  virtual ~MainThreadPoster() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace quillet
