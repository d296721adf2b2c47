#pragma once

#include "pin/pin_state.h"
#include "pin/window_requests.h"
#include "platform/window_layer.h"

namespace quillet {

// The rules the host applies to events of both windows. Event-loop thread only.
class WindowEventRules {
 public:
  WindowEventRules(const PinState& pin_state, WindowRequests& requests)
      : pin_state_(pin_state), requests_(requests) {}

  void handle(Window& window, WindowEvent event);

 private:
  const PinState& pin_state_;
  WindowRequests& requests_;
};

}  // namespace quillet
