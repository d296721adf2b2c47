#include "platform/linux/tray/sni_tray.h"

#include <gtk/gtk.h>

#include "platform/linux/bus/bus_flush.h"
#include "platform/linux/tray/sni_pixmaps.h"

namespace quillet {
namespace {

constexpr const char* kMenuPath = "/MenuBar";
// Larger images only make every look-up of the item heavier; panels draw 16 to 48 pixels.
constexpr int kLargestPixmap = 64;
// The name the application icon is installed under in the hicolor theme.
constexpr const char* kIconName = "quillet";
constexpr std::chrono::milliseconds kFlushWait{500};

}  // namespace

SniTray::SniTray(GDBusConnection* bus, GList* icons, SniItem::Failed failed)
    : bus_(ref_object(bus)), icons_(icons), failed_(std::move(failed)) {}

SniTray::~SniTray() {
  remove();
}

Outcome SniTray::show(const TrayIconLook& icon, TrayMenuHandler on_menu, TrayIconHandler on_icon) {
  menu_ = std::make_unique<SniMenu>(kMenuPath, icon.menu, on_menu);
  popup_ = std::make_unique<TrayGtkMenu>(icon.menu, on_menu);
  const SniItemLook look{icon.id,
                         icon.title,
                         icon.tooltip,
                         kIconName,
                         sink_variant(sni_pixmaps(icons_, kLargestPixmap)),
                         kMenuPath};
  auto item = SniItem::start(bus_.get(), look,
                             {std::move(on_icon),
                              [this](int x, int y) {
                                popup_->popup_at(
                                    gdk_screen_get_root_window(gdk_screen_get_default()), x, y);
                              }},
                             [this](const std::string& why) {
                               remove();
                               // Taken out first: whoever hears it may end this tray.
                               auto failed = std::move(failed_);
                               if (failed) failed(why);
                             });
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
  flush_before_leaving(bus_.get(), kFlushWait);
}

}  // namespace quillet
