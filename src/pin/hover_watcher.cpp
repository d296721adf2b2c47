#include "pin/hover_watcher.h"

#include <cmath>
#include <system_error>
#include <thread>

namespace quillet {

bool in_title_strip(PixelPoint p, PixelRect frame, double scale) {
  // A scale the system could not give counts as none, rather than a strip of no height.
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  const int right = frame.x + frame.width;
  const auto height = static_cast<int>(std::lround(kTitleStripHeight * scale));
  return p.x >= frame.x && p.x <= right && p.y >= frame.y && p.y <= frame.y + height;
}

void run_hover_watcher(const HoverWatcherDeps& deps, PointerProbe& probe) {
  ClickThroughFlags& flags = *deps.flags;
  bool previous_inside = false;
  for (;;) {
    if (flags.click_through_enabled.load()) {
      for (;;) {
        const auto pointer = probe.pointer();
        const auto frame = probe.board_frame();
        const bool inside =
            pointer && frame && in_title_strip(*pointer, *frame, probe.board_scale());
        if (inside != previous_inside) {
          deps.request_passthrough(!inside);
          previous_inside = inside;
        }
        deps.pause(kHoverPollPeriod);
        if (!flags.click_through_enabled.load()) break;
      }
    }
    deps.request_passthrough(false);
    flags.hover_watcher_running.store(false);
    // A switch-on that came while this watcher was ending found it still running and started
    // none: carry on for it, unless a new watcher has already taken over.
    if (!flags.click_through_enabled.load() || flags.hover_watcher_running.exchange(true)) return;
    // The end step has just made the board take the mouse, as if the pointer were on the strip.
    previous_inside = true;
  }
}

Outcome HoverWatcher::start(const PointerProbeFactory& open_probe, HoverWatcherDeps deps) {
  if (flags_.hover_watcher_running.exchange(true)) return Outcome::ok();
  std::lock_guard lock(mutex_);
  // A previous watcher has cleared its flag and is returning; it is gone in a moment.
  if (thread_.joinable()) thread_.join();
  std::unique_ptr<PointerProbe> probe = open_probe ? open_probe() : nullptr;
  if (!probe) {
    flags_.hover_watcher_running.store(false);
    return Outcome::error("click-through: cannot watch the pointer");
  }
  deps.flags = &flags_;
  try {
    thread_ = std::thread(
        [deps = std::move(deps), probe = std::move(probe)] { run_hover_watcher(deps, *probe); });
  } catch (const std::system_error& e) {
    flags_.hover_watcher_running.store(false);
    return Outcome::error(std::string("could not start the hover watcher: ") + e.what());
  }
  return Outcome::ok();
}

void HoverWatcher::stop_and_wait() {
  flags_.click_through_enabled.store(false);
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace quillet
