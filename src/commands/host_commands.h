#pragma once

#include "autostart/autostart_service.h"
#include "commands/command_dispatcher.h"
#include "commands/host_actions.h"
#include "pin/hover_watcher.h"
#include "pin/pin_state.h"
#include "pin/window_requests.h"
#include "platform/pointer_probe.h"
#include "platform/web_view_shell.h"

namespace quillet {

// What the page's host commands act on. Everything must outlive the dispatcher.
struct HostCommandParts {
  WebViewShell& shell;
  WindowRequests& requests;
  PinState& pin_state;
  ClickThroughFlags& click_through;
  HoverWatcher& hover_watcher;
  PointerProbeSource& pointer_probes;
  AutostartService& autostart;
  // set_pin_mode ends click-through the way the tray's restore item does.
  HostActions& actions;
};

// Puts set_pin_mode, set_click_through and set_autostart into the dispatcher.
void install_host_commands(CommandDispatcher& dispatcher, const HostCommandParts& parts);

}  // namespace quillet
