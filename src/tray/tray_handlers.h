#pragma once

#include <string_view>

#include "commands/host_actions.h"
#include "platform/tray_backend.h"

namespace quillet {

// Runs the host action of a chosen menu entry; an id that names none does nothing. Ids are
// compared whole and case-sensitively.
void handle_tray_menu(HostActions& actions, std::string_view id);

// Only the release of a left click toggles the board; every other event on the icon is ignored.
void handle_tray_click(HostActions& actions, const TrayIconEvent& event);

}  // namespace quillet
