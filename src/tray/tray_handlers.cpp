/*
 * Dispatches tray input to HostActions: a menu entry id selects one action, and releasing a left
 * click on the icon toggles the board.
 */
#include "tray/tray_handlers.h"

#include "tray/tray_menu.h"

namespace quillet {

void handle_tray_menu(HostActions& actions, std::string_view id) {
  if (id == kQuitItem) {
    actions.quit_app();
  } else if (id == kShowBoardItem) {
    actions.toggle_board();
  } else if (id == kAutostartItem) {
    actions.toggle_autostart();
  } else if (id == kQuickEntryItem) {
    actions.show_quick_entry();
  } else if (id == kRestoreItem) {
    actions.restore_interaction();
  }
}

void handle_tray_click(HostActions& actions, const TrayIconEvent& event) {
  // Press events and other buttons are ignored, so one click toggles the board once.
  if (event.kind == TrayEventKind::Click && event.button == TrayButton::Left &&
      event.state == TrayButtonState::Released) {
    actions.toggle_board();
  }
}

}  // namespace quillet
