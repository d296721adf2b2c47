/*
 * Runs a callback once, after a delay, on a GLib timeout source. `source_` is nonzero only while
 * the source is pending.
 */
#include "platform/linux/glib/one_shot_timer.h"

#include "platform/linux/glib/callback_guard.h"

namespace quillet {

OneShotTimer::OneShotTimer(std::chrono::milliseconds after, std::function<void()> fire)
    : fire_(std::move(fire)),
      source_(g_timeout_add(static_cast<guint>(after.count()), on_time, this)) {}

OneShotTimer::~OneShotTimer() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean OneShotTimer::on_time(gpointer self) {
  auto* timer = static_cast<OneShotTimer*>(self);
  // Cleared before firing, so a destructor run from `fire` does not remove the source being
  // dispatched.
  timer->source_ = 0;
  // Taken out first: what it runs may end the timer.
  auto fire = std::move(timer->fire_);
  guard_callback("timer", fire);
  return G_SOURCE_REMOVE;
}

}  // namespace quillet
