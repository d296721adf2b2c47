#pragma once

#include "platform/main_thread.h"

namespace quillet {

// Queues work on the default GLib main context; same-priority sources run in order.
class GlibMainThread final : public MainThreadPoster {
 public:
  void post(std::function<void()> work) override;
  void post_after(std::chrono::milliseconds delay, std::function<void()> work) override;
};

}  // namespace quillet
