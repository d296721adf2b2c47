#pragma once

#include <libdbusmenu-glib/server.h>

#include <string>
#include <vector>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/tray/menu_slots.h"
#include "platform/tray_backend.h"

namespace quillet {

// The icon's menu exported on the session bus (com.canonical.dbusmenu) at `object_path`, for the
// desktop's notification area to draw. Choosing an entry hands its id to the handler; a check
// item shows only the mark it is given.
class SniMenu {
 public:
  SniMenu(const char* object_path, const std::vector<TrayMenuEntry>& entries,
          TrayMenuHandler on_choose);
  SniMenu(const SniMenu&) = delete;
  SniMenu& operator=(const SniMenu&) = delete;

  void set_checked(const std::string& id, bool checked);

 private:
  GObjectPtr<DbusmenuServer> server_;
  GObjectPtr<DbusmenuMenuitem> root_;
  MenuSlots slots_;
};

}  // namespace quillet
