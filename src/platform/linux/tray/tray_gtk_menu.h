#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/tray/menu_slots.h"
#include "platform/tray_backend.h"

namespace quillet {

// The icon's menu as a GTK popup menu. Choosing an entry hands its id to the handler; a check
// item shows only the mark it is given.
class TrayGtkMenu {
 public:
  TrayGtkMenu(const std::vector<TrayMenuEntry>& entries, TrayMenuHandler on_choose);
  ~TrayGtkMenu();
  TrayGtkMenu(const TrayGtkMenu&) = delete;
  TrayGtkMenu& operator=(const TrayGtkMenu&) = delete;

  void set_checked(const std::string& id, bool checked);

  // Opens the menu with its bottom-left corner at `x`, `y` of `window` (the root window for
  // screen coordinates); it moves to stay on the monitor.
  void popup_at(GdkWindow* window, int x, int y);
  void close();

 private:
  GObjectPtr<GtkWidget> menu_;
  MenuSlots slots_;
};

}  // namespace quillet
