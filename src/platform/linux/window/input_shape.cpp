#include "platform/linux/window/input_shape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include "base/owned_ptr.h"

namespace quillet {
namespace {

using RegionPtr = OwnedPtr<cairo_region_t, cairo_region_destroy>;
using XWindowsPtr = OwnedPtr<::Window, XFree>;

// A reparenting window manager keeps its frame around the window, and not every one copies the
// window's input shape to it; the frame would then take the clicks meant for what lies beneath.
// The frame is ours to shape as well: it exists only for this window.
void shape_frame(GdkWindow* window, bool on) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, GDK_WINDOW_XID(window), &root, &parent, &children, &count) == 0) return;
  const XWindowsPtr free_children(children);
  if (parent == 0 || parent == root) return;
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  // The frame may go away under us when the window manager restarts.
  gdk_x11_display_error_trap_push(gdk_display);
  if (on) {
    XShapeCombineRectangles(display, parent, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(display, parent, ShapeInput, 0, 0, 0, ShapeSet);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

}  // namespace

Outcome set_input_passthrough(GdkWindow* window, bool on) {
  if (window == nullptr) return Outcome::error("the window has no native window");
  // The web view draws into the toplevel's own X window, so its input shape decides.
  if (on) {
    const RegionPtr nothing(cairo_region_create());
    gdk_window_input_shape_combine_region(window, nothing.get(), 0, 0);
  } else {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  }
  shape_frame(window, on);
  return Outcome::ok();
}

}  // namespace quillet
