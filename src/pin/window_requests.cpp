/*
 * Carries out the board's window requests and remembers, per window label, whether topmost and
 * pass-through are on. A repeated request returns ok without touching the window. A flag changes
 * only when the window reports success, so a failed request is tried again next time.
 */
#include "pin/window_requests.h"

namespace quillet {

Outcome WindowRequests::set_topmost(Window& window, bool on) {
  auto& flags = flags_[window.label()];
  if (flags.topmost == on) return Outcome::ok();
  auto done = window.set_keep_above(on);
  if (done.is_ok()) flags.topmost = on;
  return done;
}

Outcome WindowRequests::set_mouse_passthrough(Window& window, bool on) {
  auto& flags = flags_[window.label()];
  if (flags.passthrough == on) return Outcome::ok();
  auto done = window.set_input_passthrough(on);
  if (done.is_ok()) flags.passthrough = on;
  return done;
}

void WindowRequests::post_mouse_passthrough(const std::string& label, bool on) {
  // The label is copied into the task and the window is looked up when the task runs, so a window
  // closed in between is simply skipped.
  main_thread_.post([this, label, on] {
    if (Window* window = shell_.find_window(label)) (void)set_mouse_passthrough(*window, on);
  });
}

void WindowRequests::push_to_bottom(Window& window) {
  (void)window.lower_to_bottom();
}

void WindowRequests::request_focus(Window& window, InputTime when) {
  const auto facts = window.facts();
  if (!facts.visible || facts.minimized || facts.focused) return;
  (void)window.present_with_focus(when);
}

}  // namespace quillet
