#pragma once

#include "app/application.h"

namespace quillet {

inline constexpr const char* kTasksChanged = "tasks-changed";
inline constexpr const char* kClickThroughChanged = "click-through-changed";

// What the tray and the hotkeys trigger. Each ignores the failures of the window requests it
// makes. Event-loop thread.
void toggle_board(Application& app);
void show_quick_entry(Application& app);
void restore_interaction(Application& app);
void quit_app(Application& app);

// Drops what the program shows outside its windows and hides both windows, before it exits.
void clean_up_at_exit(Application& app);

}  // namespace quillet
