#pragma once

#include <ostream>

#include "app/application.h"
#include "platform/web_view_shell.h"
#include "product/shell_config.h"

namespace quillet {

// Puts the page's host commands into the application's dispatcher.
void install_host_commands(Application& app);

// Hands the application the events of its windows and the calls of its pages.
void connect_application(Application& app);

// Assembles the application on `shell` in its fixed order and runs the event loop until an exit
// request. Start-up failures are written to `diagnostics`; returns the process's exit code.
int start_application(const ShellConfig& config, const PlatformServices& platform,
                      std::ostream& diagnostics, const SetupHook& setup_hook);

}  // namespace quillet
