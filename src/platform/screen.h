/*
 * Declares a read-only view of the monitors, each with bounds, work area and scale, together with
 * the pointer position, all in physical pixels.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window_layer.h"

namespace quillet {

struct MonitorInfo {
  std::string name;
  PixelRect bounds;
  PixelRect work_area;
  // Physical pixels per logical pixel; 1 unless set.
  double scale_factor = 1;
};

// The monitors and the pointer.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual PixelPoint cursor_position() const = 0;
};

}  // namespace quillet
