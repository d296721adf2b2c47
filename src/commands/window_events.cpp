#include "commands/window_events.h"

#include "commands/host_actions.h"

namespace quillet {

void handle_window_event(Application& app, Window& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::CloseRequested:
      // Windows are never destroyed: a closed window keeps its page and state for next time.
      (void)window.hide();
      break;
    case WindowEvent::FocusLost:
      if (window.label() == kQuickEntryLabel) {
        (void)window.hide();
        app.events.emit_to(kBoardLabel, kTasksChanged, "null");
      } else if (window.label() == kBoardLabel && app.pin_state.get() == "desktop") {
        // What keeps a desktop-pinned board down once the user has worked in it.
        app.requests.push_to_bottom(window);
      }
      break;
    case WindowEvent::FocusGained:
    case WindowEvent::PageLost:
    case WindowEvent::PageLoading:
      break;
  }
}

}  // namespace quillet
