#pragma once

#include "app/application.h"

namespace quillet {

// The set-up hook the program installs: tray icon and menu, then the hotkeys.
Outcome run_setup_hook(Application& app);

}  // namespace quillet
