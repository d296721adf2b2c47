#pragma once

namespace quillet {

// What the tray menu, the tray icon and the hotkeys trigger. Each action ignores the failures of
// the window requests it makes. Event-loop thread only.
class HostActions {
 public:
  virtual ~HostActions() = default;
  // Hides the board that has the focus; otherwise shows it and brings it forward.
  virtual void toggle_board() = 0;
  virtual void show_quick_entry() = 0;
  // Ends click-through and tells the board's page so.
  virtual void restore_interaction() = 0;
  // Ends the program with exit code 0.
  virtual void quit_app() = 0;
  virtual void toggle_autostart() = 0;
};

}  // namespace quillet
