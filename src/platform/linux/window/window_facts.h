#pragma once

#include <gtk/gtk.h>

#include "platform/window_config.h"
#include "platform/window_layer.h"

namespace quillet {

// What the window system reports about `window` now, in physical pixels; what it cannot say
// before the window is shown comes from `window_config`.
WindowFacts read_window_facts(GtkWindow* window, const WindowConfig& window_config);

}  // namespace quillet
