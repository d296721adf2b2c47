/*
 * Flips start-on-login based on the service's current answer and ignores whether the write
 * succeeded.
 */
#include "autostart/autostart_service.h"

namespace quillet {

void toggle_autostart(AutostartService& service) {
  const auto enabled = service.is_autostart_enabled();
  if (enabled.is_ok() && enabled.value()) {
    (void)service.disable_autostart();
  } else {
    (void)service.enable_autostart();
  }
}

}  // namespace quillet
