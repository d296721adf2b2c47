#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quillet {

// Runs `fire` once on the event-loop thread after `after`, unless destroyed first. `fire` may
// destroy the timer itself.
class OneShotTimer {
 public:
  OneShotTimer(std::chrono::milliseconds after, std::function<void()> fire);
  ~OneShotTimer();
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

 private:
  static gboolean on_time(gpointer self);

  std::function<void()> fire_;
  guint source_ = 0;
};

}  // namespace quillet
