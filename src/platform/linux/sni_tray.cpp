#include "platform/linux/sni_tray.h"

#include <gtk/gtk.h>

#include "platform/linux/sni_pixmaps.h"

namespace quillet {
namespace {

constexpr const char* kMenuPath = "/MenuBar";
// Larger images only make every look-up of the item heavier; panels draw 16 to 48 pixels.
constexpr int kLargestPixmap = 64;
// The name the application icon is installed under in the hicolor theme.
constexpr const char* kIconName = "quillet";

}  // namespace

SniTray::SniTray(GDBusConnection* bus, GList* icons) : bus_(ref_object(bus)), icons_(icons) {}

SniTray::~SniTray() {
  remove();
}

Outcome SniTray::show(const TrayIconSpec& icon, TrayMenuHandler on_menu, TrayIconHandler on_icon) {
  menu_ = std::make_unique<SniMenu>(kMenuPath, icon.menu, on_menu);
  popup_ = std::make_unique<TrayGtkMenu>(icon.menu, on_menu);
  const SniItemLook look{
      icon.id, icon.title, icon.tooltip, kIconName, sni_pixmaps(icons_, kLargestPixmap), kMenuPath};
  auto item = SniItem::start(bus_.get(), look,
                             {std::move(on_icon), [this](int x, int y) {
                                popup_->popup_at(
                                    gdk_screen_get_root_window(gdk_screen_get_default()), x, y);
                              }});
  if (!item.is_ok()) {
    remove();
    return Outcome::error(item.message());
  }
  item_ = std::move(item.value());
  return Outcome::ok();
}

void SniTray::set_checked(const std::string& id, bool checked) {
  if (menu_) menu_->set_checked(id, checked);
  if (popup_) popup_->set_checked(id, checked);
}

void SniTray::remove() {
  if (item_) item_->withdraw();
  if (popup_) popup_->close();
  // Whatever is still queued for the bus leaves before the process does.
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

}  // namespace quillet
