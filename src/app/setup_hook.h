#pragma once

#include "app/application.h"

namespace quillet {

// The set-up hook the program installs: its steps in order, the first failure ending it with that
// step's error.
Outcome run_setup_hook(Application& app);

}  // namespace quillet
