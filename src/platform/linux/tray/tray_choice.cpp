/*
 * Chooses the tray backend without blocking the event loop. show stores the look and handlers,
 * then asks the session bus for an SniHostProbe through a BusQuestion. If a host is present, a
 * SniTray is put up; no host, no answer in time, or a failure of the item docks a StatusIconTray
 * instead. Until a backend exists, check marks are kept in the stored look, and after remove
 * nothing more is docked.
 */
#include "platform/linux/tray/tray_choice.h"

#include <cstdio>

#include "platform/linux/bus/bus_question.h"
#include "platform/linux/bus/session_bus.h"
#include "platform/linux/tray/sni_tray.h"
#include "platform/linux/tray/sni_watcher.h"
#include "platform/linux/tray/status_icon_tray.h"
#include "platform/linux/window/window_icon.h"

namespace quillet {
namespace {

class ChosenTray final : public TrayBackend {
 public:
  ChosenTray(std::span<const EmbeddedFile> icons, std::unique_ptr<SessionBus> bus,
             std::chrono::milliseconds wait)
      : icons_(load_icon_list(icons)), bus_(std::move(bus)), wait_(wait) {}

  // Shown at once when the choice is made; until then the icon is only promised.
  Outcome show(const TrayIconLook& icon, TrayMenuHandler on_menu,
               TrayIconHandler on_icon) override {
    if (icons_.empty()) return Outcome::error("the program holds no application icon");
    icon_ = icon;
    on_menu_ = std::move(on_menu);
    on_icon_ = std::move(on_icon);
    // Getting no answer within wait_ docks the XEmbed icon.
    question_ = std::make_unique<BusQuestion>(
        *bus_, wait_, [this](BusQuestion::Unanswered, const std::string&) { dock(); });
    // The connection lives as long as bus_ does.
    question_->ask([this](GDBusConnection* bus) -> std::shared_ptr<void> {
      return std::make_shared<SniHostProbe>(bus, [this, bus](bool present) {
        if (!present) return dock();
        put_up_item(bus);
      });
    });
    return Outcome::ok();
  }

  void set_checked(const std::string& id, bool checked) override {
    // Before the choice is made, the stored entries are marked instead, so the backend shown later
    // starts with them.
    if (chosen_) return chosen_->set_checked(id, checked);
    for (auto& entry : icon_.menu) {
      if (entry.id == id) entry.checked = checked;
    }
  }

  void remove() override {
    stop_choosing();
    removed_ = true;
    if (chosen_) chosen_->remove();
  }

 private:
  void stop_choosing() { question_.reset(); }

  void put_up_item(GDBusConnection* bus) {
    // The question is dropped first, so no later answer can start a second choice.
    stop_choosing();
    auto sni = std::make_unique<SniTray>(bus, icons_.get(), [this](const std::string& why) {
      report_docking(why);
      // Ended later: this is heard from inside the item that failed.
      retired_ = std::move(chosen_);
      dock();
    });
    auto shown = sni->show(icon_, on_menu_, on_icon_);
    if (!shown.is_ok()) {
      report_docking(shown.message());
      // When the item cannot be shown, sni is destroyed here and chosen_ stays as it was.
      return dock();
    }
    chosen_ = std::move(sni);
  }

  void dock() {
    stop_choosing();
    // After remove, no XEmbed icon is put up.
    if (removed_) return;
    chosen_ = std::make_unique<StatusIconTray>(icons_.get());
    if (auto shown = chosen_->show(icon_, on_menu_, on_icon_); !shown.is_ok()) {
      // There is nothing left to fall back to, and show already returned ok, so the error is only
      // printed.
      std::fprintf(stderr, "quillet: %s\n", shown.message().c_str());
    }
  }

  static void report_docking(const std::string& why) {
    std::fprintf(stderr, "quillet: %s; docking the tray icon instead\n", why.c_str());
  }

  ObjectList icons_;
  std::unique_ptr<SessionBus> bus_;
  std::chrono::milliseconds wait_;
  TrayIconLook icon_;
  TrayMenuHandler on_menu_;
  TrayIconHandler on_icon_;
  std::unique_ptr<BusQuestion> question_;
  std::unique_ptr<TrayBackend> chosen_;
  std::unique_ptr<TrayBackend> retired_;
  bool removed_ = false;
};

}  // namespace

std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons) {
  return std::make_unique<ChosenTray>(icons, std::make_unique<SessionBus>(), kTrayChoiceWait);
}

std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons,
                                             GDBusConnection* bus, std::chrono::milliseconds wait) {
  return std::make_unique<ChosenTray>(icons, std::make_unique<SessionBus>(bus), wait);
}

}  // namespace quillet
