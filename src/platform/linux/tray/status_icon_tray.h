#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/tray/tray_gtk_menu.h"
#include "platform/tray_backend.h"

namespace quillet {

// The icon docked into an XEmbed system tray, for desktops without a StatusNotifierItem host.
// A right-button release opens the menu at the pointer.
class StatusIconTray final : public TrayBackend {
 public:
  // `icons` holds the application icon's pixbufs, from small to large.
  explicit StatusIconTray(GList* icons);
  ~StatusIconTray() override;

  Outcome show(const TrayIconLook& icon, TrayMenuHandler on_menu, TrayIconHandler on_icon) override;
  void set_checked(const std::string& id, bool checked) override;
  void remove() override;

 private:
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  void button(const GdkEventButton& event);

  GList* icons_;
  GObjectPtr<GtkStatusIcon> icon_;
  std::unique_ptr<TrayGtkMenu> menu_;
  TrayIconHandler on_icon_;
  gulong press_handler_ = 0;
  gulong release_handler_ = 0;
};

}  // namespace quillet
