#include "commands/window_events.h"

#include "platform/window_config.h"

namespace quillet {

void WindowEventRules::handle(Window& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::CloseRequested:
      // Windows are never destroyed: a closed window keeps its page and state for next time.
      (void)window.hide();
      break;
    case WindowEvent::FocusLost:
      if (window.label() == kQuickEntryLabel) {
        // No reload asked here: a save tells the board itself, at once, and a quick entry left
        // without a save changed nothing the board shows.
        (void)window.hide();
      } else if (window.label() == kBoardLabel && pin_state_.get() == "desktop") {
        // What keeps a desktop-pinned board down once the user has worked in it.
        requests_.push_to_bottom(window);
      }
      break;
    case WindowEvent::FocusGained:
    case WindowEvent::PageLost:
    case WindowEvent::PageLoading:
    case WindowEvent::PlaceChanged:
      break;
  }
}

}  // namespace quillet
