/*
 * Chooses the tray backend inside show, blocking while it does. It connects to the session bus and
 * puts up a SniTray if a notification area host is found and the item shows. Otherwise it docks a
 * StatusIconTray, and show returns that icon's result.
 */
#include "platform/linux/tray_choice.h"

#include <gio/gio.h>

#include <cstdio>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/sni_tray.h"
#include "platform/linux/sni_watcher.h"
#include "platform/linux/status_icon_tray.h"
#include "platform/linux/window_icon.h"

namespace quillet {
namespace {

class ChosenTray final : public TrayBackend {
 public:
  explicit ChosenTray(std::span<const EmbeddedFile> icons) : icons_(load_icon_list(icons)) {}

  Outcome show(const TrayIconSpec& icon, TrayMenuHandler on_menu,
               TrayIconHandler on_icon) override {
    if (icons_.empty()) return Outcome::error("the program holds no application icon");
    GError* raw = nullptr;
    // A failed connection leaves bus null, and the error held by error is freed unread.
    auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr error(raw);
    if (bus != nullptr && sni_host_present(bus.get())) {
      auto sni = std::make_unique<SniTray>(bus.get(), icons_.get());
      auto shown = sni->show(icon, on_menu, on_icon);
      if (shown.is_ok()) {
        chosen_ = std::move(sni);
        return shown;
      }
      // The failed SniTray is destroyed when sni leaves scope, before the docked icon is made.
      std::fprintf(stderr, "quillet: %s; docking the tray icon instead\n", shown.message().c_str());
    }
    chosen_ = std::make_unique<StatusIconTray>(icons_.get());
    return chosen_->show(icon, std::move(on_menu), std::move(on_icon));
  }

  void set_checked(const std::string& id, bool checked) override {
    // Before show, or after show failed on an empty icon list, there is no backend and the mark is
    // dropped.
    if (chosen_) chosen_->set_checked(id, checked);
  }

  void remove() override {
    if (chosen_) chosen_->remove();
  }

 private:
  ObjectList icons_;
  std::unique_ptr<TrayBackend> chosen_;
};

}  // namespace

std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons) {
  return std::make_unique<ChosenTray>(icons);
}

}  // namespace quillet
