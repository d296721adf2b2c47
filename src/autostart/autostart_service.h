#pragma once

#include "base/outcome.h"

namespace quillet {

// Start on login. Every call reads or writes the system's state afresh, on the calling thread,
// and has released whatever it opened when it returns.
class AutostartService {
 public:
  virtual ~AutostartService() = default;
  virtual Outcome enable_autostart() = 0;
  virtual Outcome disable_autostart() = 0;
  virtual Result<bool> is_autostart_enabled() = 0;
};

// The tray action: disables when enabled, enables otherwise (a failed query included). The
// tray has nowhere to show a failure, so every failure is dropped.
void toggle_autostart(AutostartService& service);

}  // namespace quillet
