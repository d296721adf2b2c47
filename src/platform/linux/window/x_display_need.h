#pragma once

#include "base/outcome.h"

namespace quillet {

// The program draws through X11 only; in a Wayland session that means through XWayland. Fails,
// saying so, when the environment names no X display. `display` and `wayland_display` are the
// values of DISPLAY and WAYLAND_DISPLAY (null when unset).
Outcome need_x_display(const char* display, const char* wayland_display);

}  // namespace quillet
