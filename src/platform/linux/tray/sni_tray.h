#pragma once

#include <gio/gio.h>

#include <memory>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/tray/sni_item.h"
#include "platform/linux/tray/sni_menu.h"
#include "platform/linux/tray/tray_gtk_menu.h"
#include "platform/tray_backend.h"

namespace quillet {

// The icon as a StatusNotifierItem with its menu exported beside it; when the notification area
// asks the item itself for the menu, a GTK menu opens at the place it names.
class SniTray final : public TrayBackend {
 public:
  // `icons` holds the application icon's pixbufs, from small to large. `failed` hears on the
  // event-loop thread why an icon that was shown cannot be after all; it may end the tray.
  SniTray(GDBusConnection* bus, GList* icons, SniItem::Failed failed);
  ~SniTray() override;

  Outcome show(const TrayIconLook& icon, TrayMenuHandler on_menu, TrayIconHandler on_icon) override;
  void set_checked(const std::string& id, bool checked) override;
  void remove() override;

 private:
  GObjectPtr<GDBusConnection> bus_;
  GList* icons_;
  SniItem::Failed failed_;
  std::unique_ptr<SniMenu> menu_;
  std::unique_ptr<TrayGtkMenu> popup_;
  std::unique_ptr<SniItem> item_;
};

}  // namespace quillet
