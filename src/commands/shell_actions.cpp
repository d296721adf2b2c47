/*
 * Implements the host actions over the shell's windows through Parts. A hotkey's input time is
 * passed on to focus requests. Quitting asks the event loop to exit, and only cleans up and ends
 * the process itself when the loop refuses.
 */
#include "commands/shell_actions.h"

namespace quillet {

void ShellActions::toggle_board(InputTime when) {
  Window* board = parts_.shell.find_window(kBoardLabel);
  if (board == nullptr) return;
  const auto visible = board->is_visible();
  const bool shown = visible.is_ok() && visible.value();
  // A visible, focused board is hidden; a board that is hidden, unfocused or of unknown visibility
  // is shown and asked for focus.
  if (shown && board->facts().focused) {
    (void)board->hide();
    return;
  }
  (void)board->show();
  parts_.requests.request_focus(*board, when);
}

void ShellActions::show_quick_entry(InputTime when) {
  Window* entry = parts_.shell.find_window(kQuickEntryLabel);
  if (entry == nullptr) return;
  (void)entry->show();
  parts_.requests.request_focus(*entry, when);
}

void ShellActions::restore_interaction() {
  parts_.click_through.click_through_enabled.store(false);
  if (Window* board = parts_.shell.find_window(kBoardLabel)) {
    (void)parts_.requests.set_mouse_passthrough(*board, false);
  }
  parts_.events.emit_to(kBoardLabel, kClickThroughChanged, "false");
}

void ShellActions::quit_app() {
  if (parts_.shell.request_exit(0)) return;
  clean_up_at_exit();
  parts_.end_process(0);
}

void ShellActions::toggle_autostart() {
  quillet::toggle_autostart(parts_.autostart);
}

void ShellActions::clean_up_at_exit() {
  // Registered exit steps run first, in the order added. Then the hover watcher is stopped and
  // waited for, and every configured window found is hidden.
  for (const auto& step : exit_steps_) step();
  parts_.hover_watcher.stop_and_wait();
  for (const auto& window_config : parts_.config.windows) {
    if (Window* window = parts_.shell.find_window(window_config.label)) (void)window->hide();
  }
}

}  // namespace quillet
