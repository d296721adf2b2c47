#include "commands/window_events.h"

namespace quillet {

void handle_window_event(Application&, Window& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::CloseRequested:
      // Windows are never destroyed: a closed window keeps its page and state for next time.
      (void)window.hide();
      break;
    case WindowEvent::FocusGained:
    case WindowEvent::FocusLost:
      break;
  }
}

}  // namespace quillet
