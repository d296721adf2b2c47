#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/tray_backend.h"
#include "product/product.h"

namespace quillet {

inline constexpr const char* kTrayIconId = "main-tray";
inline constexpr const char* kTrayTooltip = kProductTitle;

inline constexpr const char* kShowBoardItem = "show_main";
inline constexpr const char* kQuickEntryItem = "quick_entry";
inline constexpr const char* kRestoreItem = "restore_window";
inline constexpr const char* kAutostartItem = "autostart";
inline constexpr const char* kQuitItem = "quit";

// The icon's menu. Nothing of it changes once built but the start-on-login mark, which follows
// the user's choices of that item and not the system's state.
class TrayMenu {
 public:
  explicit TrayMenu(bool autostart_marked);

  const std::vector<TrayMenuEntry>& entries() const { return entries_; }

  // Flips the mark of the check item `id`: its new mark, or nothing when `id` names none.
  std::optional<bool> flip_check(const std::string& id);

 private:
  std::vector<TrayMenuEntry> entries_;
};

}  // namespace quillet
