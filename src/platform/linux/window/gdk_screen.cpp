/*
 * Answers the Screen queries from the default GDK display. GDK gives monitor rectangles and
 * pointer positions in logical units, so each value is multiplied by the scale factor of its
 * monitor to give physical pixels.
 */
#include "platform/linux/window/gdk_screen.h"

#include <gdk/gdk.h>

#include <string>

namespace quillet {
namespace {

// Scales every field, so a work area of 0,27,1280,773 on a scale-2 monitor becomes 0,54,2560,1546.
PixelRect scaled(const GdkRectangle& r, int scale) {
  return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

MonitorInfo describe(GdkMonitor* monitor) {
  MonitorInfo info;
  const char* model = gdk_monitor_get_model(monitor);
  // A monitor that reports no model gets an empty name.
  info.name = model != nullptr ? model : "";
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle rect;
  gdk_monitor_get_geometry(monitor, &rect);
  info.bounds = scaled(rect, scale);
  gdk_monitor_get_workarea(monitor, &rect);
  info.work_area = scaled(rect, scale);
  info.scale_factor = scale;
  return info;
}

}  // namespace

// Asks for the monitor count on each pass; a display with no monitors yields an empty list.
std::vector<MonitorInfo> GdkScreenInfo::monitors() const {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<MonitorInfo> all;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    all.push_back(describe(gdk_display_get_monitor(display, i)));
  }
  return all;
}

std::optional<MonitorInfo> GdkScreenInfo::primary_monitor() const {
  GdkMonitor* primary = gdk_display_get_primary_monitor(gdk_display_get_default());
  // GDK may know no primary monitor, and then there is nothing to describe.
  if (primary == nullptr) return std::nullopt;
  return describe(primary);
}

PixelPoint GdkScreenInfo::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GDK reports scaled coordinates; monitors and windows are given in physical pixels.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // A point on no monitor is left unscaled.
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {x * scale, y * scale};
}

}  // namespace quillet
