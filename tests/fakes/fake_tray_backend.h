#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray_backend.h"

namespace quillet::testing {

// Keeps what the core put up; the test plays the user by calling the stored handlers.
class FakeTrayBackend final : public TrayBackend {
 public:
  Outcome show(const TrayIconLook& wanted, TrayMenuHandler menu, TrayIconHandler icon) override {
    log.push_back("show");
    if (on_show) on_show();
    if (show_error) return Outcome::error(*show_error);
    shown = wanted;
    on_menu = std::move(menu);
    on_icon = std::move(icon);
    return Outcome::ok();
  }
  void set_checked(const std::string& id, bool checked) override {
    log.push_back("set_checked " + id + (checked ? " on" : " off"));
    for (auto& entry : shown->menu) {
      if (entry.id == id) entry.checked = checked;
    }
  }
  void remove() override { log.push_back("remove"); }

  // The mark the menu shows now.
  bool checked(const std::string& id) const {
    for (const auto& entry : shown->menu) {
      if (entry.id == id) return entry.checked;
    }
    return false;
  }

  std::optional<std::string> show_error;
  std::function<void()> on_show;
  std::optional<TrayIconLook> shown;
  TrayMenuHandler on_menu;
  TrayIconHandler on_icon;
  std::vector<std::string> log;
};

}  // namespace quillet::testing
