#include "platform/linux/window/corner_shape.h"

#include <algorithm>
#include <cmath>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {

cairo_region_t* rounded_region(int width, int height, double radius) {
  const int r = std::min({static_cast<int>(std::lround(radius)), width / 2, height / 2});
  cairo_region_t* region = cairo_region_create();
  const cairo_rectangle_int_t middle{0, r, width, height - 2 * r};
  cairo_region_union_rectangle(region, &middle);
  for (int row = 0; row < r; ++row) {
    // The circle's edge at the middle of this row, measured from the corner's centre.
    const double dy = r - row - 0.5;
    const int inset = static_cast<int>(std::lround(r - std::sqrt(r * r - dy * dy)));
    const cairo_rectangle_int_t top{inset, row, width - 2 * inset, 1};
    const cairo_rectangle_int_t bottom{inset, height - 1 - row, width - 2 * inset, 1};
    cairo_region_union_rectangle(region, &top);
    cairo_region_union_rectangle(region, &bottom);
  }
  return region;
}

CornerShape::CornerShape(GtkWindow* window, double radius)
    : window_(window), screen_(gtk_widget_get_screen(GTK_WIDGET(window))), radius_(radius) {
  g_signal_connect(window_, "size-allocate", G_CALLBACK(on_size), this);
  // The first allocation can come before the X window exists, and showing the window again at
  // the same size allocates nothing: the outline is cut as soon as there is a window to cut.
  g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(screen_, "composited-changed", G_CALLBACK(on_composited), this);
}

CornerShape::~CornerShape() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(screen_, this);
}

void CornerShape::on_size(GtkWidget*, GdkRectangle*, gpointer self) {
  guard_callback("window corners", [&] { static_cast<CornerShape*>(self)->apply(); });
}

void CornerShape::on_realize(GtkWidget*, gpointer self) {
  guard_callback("window corners", [&] { static_cast<CornerShape*>(self)->apply(); });
}

void CornerShape::on_composited(GdkScreen*, gpointer self) {
  guard_callback("window corners", [&] { static_cast<CornerShape*>(self)->apply(); });
}

void CornerShape::apply() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return;
  if (gdk_screen_is_composited(screen_)) {
    gdk_window_shape_combine_region(gdk, nullptr, 0, 0);
    return;
  }
  cairo_region_t* region =
      rounded_region(gdk_window_get_width(gdk), gdk_window_get_height(gdk), radius_);
  gdk_window_shape_combine_region(gdk, region, 0, 0);
  cairo_region_destroy(region);
}

}  // namespace quillet
