/*
 * Carries out the tray and hotkey actions on an Application's windows: toggling the board, showing
 * quick entry, turning click-through off, and quitting.
 */
#include "commands/host_actions.h"

#include <cstdlib>

namespace quillet {

void toggle_board(Application& app) {
  Window* board = app.shell.find_window(kBoardLabel);
  if (board == nullptr) return;
  const auto visible = board->is_visible();
  const bool shown = visible.is_ok() && visible.value();
  // Only a visible board that holds the focus is hidden. A board behind other windows, or one
  // whose visibility cannot be read, is shown and focused.
  if (shown && board->facts().focused) {
    (void)board->hide();
    return;
  }
  (void)board->show();
  app.requests.request_focus(*board);
}

void show_quick_entry(Application& app) {
  Window* entry = app.shell.find_window(kQuickEntryLabel);
  if (entry == nullptr) return;
  (void)entry->show();
  app.requests.request_focus(*entry);
}

void restore_interaction(Application& app) {
  app.click_through.click_through_enabled.store(false);
  if (Window* board = app.shell.find_window(kBoardLabel)) {
    (void)app.requests.set_mouse_passthrough(*board, false);
  }
  app.events.emit_to(kBoardLabel, kClickThroughChanged, "false");
}

void clean_up_at_exit(Application& app) {
  app.hover_watcher.stop_and_wait();
  for (const auto& window_spec : app.config.windows) {
    if (Window* window = app.shell.find_window(window_spec.label)) (void)window->hide();
  }
}

void quit_app(Application& app) {
  // If the event loop accepts the exit request nothing more happens here. Otherwise the windows
  // are cleaned up and the process exits at once with code 0.
  if (app.shell.request_exit(0)) return;
  clean_up_at_exit(app);
  std::exit(0);
}

}  // namespace quillet
