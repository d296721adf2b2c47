#pragma once

#include <functional>

#include "app/shell_config.h"
#include "commands/command_dispatcher.h"
#include "pin/pin_state.h"
#include "platform/outcome.h"
#include "platform/web_view_shell.h"

namespace quillet {

// Everything the handlers reach; lives until the process ends.
struct Application {
  Application(const ShellConfig& config, WebViewShell& shell) : config(config), shell(shell) {}

  const ShellConfig& config;
  WebViewShell& shell;
  PinState pin_state;
  ClickThroughFlags click_through;
  CommandDispatcher dispatcher;
};

// Runs once on the event-loop thread after the windows exist.
using SetupHook = std::function<Outcome(Application&)>;

}  // namespace quillet
