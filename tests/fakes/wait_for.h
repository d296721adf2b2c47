#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillet::testing {

// A deadline only ends a hang: a loaded machine may take many times what an idle one does.
inline constexpr std::chrono::seconds kHangDeadline{30};

// Polls `done` until it holds or `timeout` has passed; false when it timed out.
inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = kHangDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quillet::testing
