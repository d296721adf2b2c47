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

Outcome start_hover_watcher(HoverWatcherDeps deps) {
  ClickThroughFlags& flags = *deps.flags;
  if (flags.hover_watcher_running.exchange(true)) return Outcome::ok();
  try {
    std::thread([deps = std::move(deps)] { run_hover_watcher(deps); }).detach();
  } catch (const std::system_error& e) {
    flags.hover_watcher_running.store(false);
    return Outcome::error(std::string("could not start the hover watcher: ") + e.what());
  }
  return Outcome::ok();
}

}  // namespace quillet
