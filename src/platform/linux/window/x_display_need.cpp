/*
 * Checks that an X display is named before start-up. When none is, its message tells a Wayland
 * session without XWayland apart from a session with no display at all.
 */
#include "platform/linux/window/x_display_need.h"

#include <cstdlib>
#include <string>

#include "platform/linux/linux_platform.h"

namespace quillet {

Outcome need_x_display(const char* display, const char* wayland_display) {
  // An empty DISPLAY counts as unset.
  if (display != nullptr && *display != '\0') return Outcome::ok();
  if (wayland_display != nullptr && *wayland_display != '\0') {
    return Outcome::error(std::string("no X display in this Wayland session (WAYLAND_DISPLAY=") +
                          wayland_display +
                          ", DISPLAY is not set): the program needs XWayland; turn XWayland on "
                          "or install it, and start the program again");
  }
  return Outcome::error(
      "no display: DISPLAY is not set; the program needs an X display (XWayland in a Wayland "
      "session)");
}

// Reads both variables from the environment of the running process.
Outcome need_x_display() {
  return need_x_display(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

}  // namespace quillet
