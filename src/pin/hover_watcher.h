#pragma once

#include <chrono>
#include <functional>

#include "pin/pin_state.h"
#include "platform/outcome.h"
#include "platform/pointer_probe.h"

namespace quillet {

// The strip at the top of the board that keeps taking the mouse while click-through is on, so
// that its button can be reached.
inline constexpr int kTitleStripHeight = 44;
inline constexpr std::chrono::milliseconds kHoverPollPeriod{80};

// Both ends included on both axes, like the system's own rectangle edges.
bool in_title_strip(PixelPoint pointer, PixelRect frame);

struct HoverWatcherDeps {
  ClickThroughFlags* flags = nullptr;
  PointerProbeFactory open_probe;
  // Asks for the board's pass-through; carried out on the event loop.
  std::function<void(bool passthrough)> request_passthrough;
  std::function<void(std::chrono::milliseconds)> pause;
};

// The watcher's life on the calling thread. Expects `hover_watcher_running` already set by
// whoever started it; clears it as its last act.
void run_hover_watcher(const HoverWatcherDeps& deps);

// Starts a detached watcher thread unless one is running (test-and-set).
Outcome start_hover_watcher(HoverWatcherDeps deps);

}  // namespace quillet
