#pragma once

#include "app/application.h"
#include "platform/window_layer.h"

namespace quillet {

// The rules the host applies to events of both windows.
void handle_window_event(Application& app, Window& window, WindowEvent event);

}  // namespace quillet
