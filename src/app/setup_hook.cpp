#include "app/setup_hook.h"

namespace quillet {

Outcome run_setup_hook(Application&) {
  // The tray icon and the hotkeys join here, in that order, each stopping start-up on failure.
  return Outcome::ok();
}

}  // namespace quillet
