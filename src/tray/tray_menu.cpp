/*
 * Builds the tray menu's fixed entries and flips the start-on-login mark locally when the user
 * picks that item.
 */
#include "tray/tray_menu.h"

#include "product/product.h"

namespace quillet {

TrayMenu::TrayMenu(bool autostart_marked) {
  // Both separators share an empty id, which matches no action in handle_tray_menu.
  const TrayMenuEntry separator{TrayEntryKind::Separator, "", "", false};
  entries_ = {
      {TrayEntryKind::Item, kShowBoardItem, kBoardToggleWords, false},
      {TrayEntryKind::Item, kQuickEntryItem,
       std::string(kQuickEntryWords) + " (" + kQuickEntryHotkey + ")", false},
      separator,
      {TrayEntryKind::Item, kRestoreItem, "恢复窗口交互（取消穿透）", false},
      {TrayEntryKind::CheckItem, kAutostartItem, "开机自启", autostart_marked},
      separator,
      {TrayEntryKind::Item, kQuitItem, "退出", false},
  };
}

std::optional<bool> TrayMenu::flip_check(const std::string& id) {
  // Only CheckItem entries flip, the first one matching is changed, and build_tray passes the new
  // mark on to the backend.
  for (auto& entry : entries_) {
    if (entry.kind == TrayEntryKind::CheckItem && entry.id == id) {
      entry.checked = !entry.checked;
      return entry.checked;
    }
  }
  return std::nullopt;
}

}  // namespace quillet
