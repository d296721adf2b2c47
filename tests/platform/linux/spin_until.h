#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quillet::testing {

// Turns the default main loop until `done` returns true or `timeout` has passed; false when it
// timed out. Blocking iterations answer events at once; the tick bounds each wait so the deadline
// holds on an idle loop.
inline bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const guint tick = g_timeout_add(
      5, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool met = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      met = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return met;
}

}  // namespace quillet::testing
