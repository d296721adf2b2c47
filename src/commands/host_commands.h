#pragma once

#include "app/application.h"

namespace quillet {

// Puts set_pin_mode, set_click_through and set_autostart into the dispatcher.
void install_host_commands(Application& app);

}  // namespace quillet
