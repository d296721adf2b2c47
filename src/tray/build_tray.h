#pragma once

#include "autostart/autostart_service.h"
#include "base/outcome.h"
#include "commands/host_actions.h"
#include "platform/tray_backend.h"

namespace quillet {

// Builds the menu, its start-on-login mark from the system's state (unmarked when that cannot be
// read), and puts the icon up on `backend`, whose handlers then keep the menu until the end.
// Fails with the backend's error when the icon or its menu cannot be created.
Outcome build_tray(TrayBackend& backend, AutostartService& autostart, HostActions& actions);

}  // namespace quillet
