#pragma once

#include "platform/window_config.h"

namespace quillet {

// The product's fixed configuration, built into the program and never read from a file.
const ShellConfig& shell_config();

}  // namespace quillet
