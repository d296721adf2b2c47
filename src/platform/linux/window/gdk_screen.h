#pragma once

#include "platform/screen.h"

namespace quillet {

// Monitors and pointer of the default GDK display. Event-loop thread only.
class GdkScreenInfo final : public Screen {
 public:
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  PixelPoint cursor_position() const override;
};

}  // namespace quillet
