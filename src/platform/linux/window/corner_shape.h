#pragma once

#include <gtk/gtk.h>

namespace quillet {

// The page draws the window's content with rounded corners. Without a compositor nothing shows
// the desktop through the corners, so there the window's own outline is cut round to match;
// with one the outline stays a rectangle. Follows the screen as compositing starts and stops.
class CornerShape {
 public:
  CornerShape(GtkWindow* window, double radius);
  ~CornerShape();
  CornerShape(const CornerShape&) = delete;
  CornerShape& operator=(const CornerShape&) = delete;

 private:
  static void on_size(GtkWidget*, GdkRectangle*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_composited(GdkScreen*, gpointer self);
  void apply();

  GtkWindow* window_;
  GdkScreen* screen_;
  const double radius_;
};

// The rounded rectangle as rows of rectangles, in the window's own logical pixels.
cairo_region_t* rounded_region(int width, int height, double radius);

}  // namespace quillet
