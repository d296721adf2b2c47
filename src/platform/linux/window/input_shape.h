#pragma once

#include <gdk/gdk.h>

#include "base/outcome.h"

namespace quillet {

// On: the toplevel `window` (and the window manager's frame around it) takes no mouse input, so
// clicks reach whatever lies beneath. Off: it takes input over its whole area again.
Outcome set_input_passthrough(GdkWindow* window, bool on);

}  // namespace quillet
