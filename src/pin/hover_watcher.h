#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "base/outcome.h"
#include "pin/pin_state.h"
#include "platform/pointer_probe.h"

namespace quillet {

// The strip at the top of the board that keeps taking the mouse while click-through is on, so
// that its button can be reached. Logical pixels, the page's own: the strip covers the same part
// of the title bar at any scale.
inline constexpr int kTitleStripHeight = 44;
inline constexpr std::chrono::milliseconds kHoverPollPeriod{80};

// `pointer` and `frame` in physical pixels, `scale` physical per logical. Both ends included on
// both axes, like the system's own rectangle edges.
bool in_title_strip(PixelPoint pointer, PixelRect frame, double scale = 1);

struct HoverWatcherDeps {
  ClickThroughFlags* flags = nullptr;
  // Asks for the board's pass-through; carried out on the event loop.
  std::function<void(bool passthrough)> request_passthrough;
  std::function<void(std::chrono::milliseconds)> pause;
};

// The watcher's life on the calling thread, reading the pointer and the board through `probe`.
// Expects `hover_watcher_running` already set by whoever started it; clears it as its last act.
void run_hover_watcher(const HoverWatcherDeps& deps, PointerProbe& probe);

// Owns the watcher's thread, so that nothing the watcher uses can go away under it: the thread is
// joined before the next one starts and when the application ends.
class HoverWatcher {
 public:
  explicit HoverWatcher(ClickThroughFlags& flags) : flags_(flags) {}
  HoverWatcher(const HoverWatcher&) = delete;
  HoverWatcher& operator=(const HoverWatcher&) = delete;
  ~HoverWatcher() { stop_and_wait(); }

  // Starts a watcher thread unless one is running (test-and-set). The probe is opened here, on
  // the calling thread, and handed to the watcher: a watcher that cannot see the pointer would
  // leave click-through on with no way back, so that is an error and no watcher starts.
  Outcome start(const PointerProbeFactory& open_probe, HoverWatcherDeps deps);
  // Ends click-through and waits for the watcher's end step.
  void stop_and_wait();

 private:
  ClickThroughFlags& flags_;
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace quillet
