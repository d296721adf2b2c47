#include "tray/build_tray.h"

#include <memory>

#include "tray/tray_handlers.h"
#include "tray/tray_menu.h"

namespace quillet {

Outcome build_tray(TrayBackend& backend, AutostartService& autostart, HostActions& actions) {
  const auto enabled = autostart.is_autostart_enabled();
  auto menu = std::make_shared<TrayMenu>(enabled.is_ok() && enabled.value());
  const TrayIconLook icon{kTrayIconId, kTrayTooltip, kTrayTooltip, menu->entries()};
  return backend.show(
      icon,
      [&backend, &actions, menu](const std::string& id) {
        // The mark turns before the action runs, as a menu's own check item does.
        if (const auto mark = menu->flip_check(id)) backend.set_checked(id, *mark);
        handle_tray_menu(actions, id);
      },
      [&actions](const TrayIconEvent& event) { handle_tray_click(actions, event); });
}

}  // namespace quillet
