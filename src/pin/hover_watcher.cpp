#include "pin/hover_watcher.h"

#include <system_error>
#include <thread>

namespace quillet {

bool in_title_strip(PixelPoint p, PixelRect frame) {
  const int right = frame.x + frame.width;
  return p.x >= frame.x && p.x <= right && p.y >= frame.y && p.y <= frame.y + kTitleStripHeight;
}

void run_hover_watcher(const HoverWatcherDeps& deps) {
  ClickThroughFlags& flags = *deps.flags;
  bool previous_inside = false;
  for (;;) {
    if (flags.click_through_enabled.load()) {
      auto probe = deps.open_probe ? deps.open_probe() : nullptr;
      for (;;) {
        bool inside = false;
        if (probe) {
          const auto pointer = probe->pointer();
          const auto frame = probe->board_frame();
          inside = pointer && frame && in_title_strip(*pointer, *frame);
        }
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

Outcome HoverWatcher::start(HoverWatcherDeps deps) {
  if (flags_.hover_watcher_running.exchange(true)) return Outcome::ok();
  std::lock_guard lock(mutex_);
  // A previous watcher has cleared its flag and is returning; it is gone in a moment.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread([deps = std::move(deps)] { run_hover_watcher(deps); });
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
