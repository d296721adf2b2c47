/*
 * Gives each watcher a private XCB connection to the display GDK uses. The connection is opened by
 * the factory that for_window builds on the event-loop thread, and the pointer and the board's
 * on-screen rectangle are read over it with blocking requests. The probe takes ownership of the
 * raw connection and disconnects it in its destructor, and each reply is released with std::free
 * once its fields are copied out. The _NET_FRAME_EXTENTS atom is looked up once at construction,
 * so add_frame can grow the rectangle by the window manager's frame.
 */
#include "platform/linux/xcb_pointer_probe.h"

#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

#include "platform/linux/gtk_app_window.h"

namespace quillet {
namespace {

class XcbProbe final : public PointerProbe {
 public:
  // Takes ownership of a connection already checked for errors, and board may be XCB_WINDOW_NONE.
  XcbProbe(xcb_connection_t* connection, xcb_window_t root, xcb_window_t board)
      : connection_(connection), root_(root), board_(board) {
    const char name[] = "_NET_FRAME_EXTENTS";
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, sizeof(name) - 1, name), nullptr);
    if (reply != nullptr) {
      frame_extents_ = reply->atom;
      std::free(reply);
    }
  }
  ~XcbProbe() override { xcb_disconnect(connection_); }

  std::optional<PixelPoint> pointer() override {
    auto* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (reply == nullptr) return std::nullopt;
    // The fields are copied out before the reply is freed.
    const PixelPoint point{reply->root_x, reply->root_y};
    std::free(reply);
    return point;
  }

  std::optional<PixelRect> board_frame() override {
    if (board_ == XCB_WINDOW_NONE) return std::nullopt;
    auto* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, board_), nullptr);
    auto* origin = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, board_, root_, 0, 0), nullptr);
    // Stays empty unless both replies arrived.
    std::optional<PixelRect> rect;
    if (geometry != nullptr && origin != nullptr) {
      rect = PixelRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
      add_frame(*rect);
    }
    // Freeing a null pointer does nothing, so both are released unconditionally, which also covers
    // the case where only one request failed.
    std::free(geometry);
    std::free(origin);
    return rect;
  }

 private:
  // A frame drawn by the window manager belongs to the window's rectangle too.
  void add_frame(PixelRect& rect) {
    if (frame_extents_ == XCB_ATOM_NONE) return;
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, board_, frame_extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    // Four 32-bit values (left, right, top, bottom) make 16 bytes; anything else leaves the
    // rectangle as the client area.
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
      const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      rect.x -= static_cast<int>(e[0]);
      rect.y -= static_cast<int>(e[2]);
      rect.width += static_cast<int>(e[0] + e[1]);
      rect.height += static_cast<int>(e[2] + e[3]);
    }
    std::free(reply);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_window_t board_;
  xcb_atom_t frame_extents_ = XCB_ATOM_NONE;
};

}  // namespace

PointerProbeFactory XcbPointerProbes::for_window(Window& board) {
  auto* gtk = dynamic_cast<GtkAppWindow*>(&board);
  GdkWindow* gdk = gtk != nullptr ? gtk_widget_get_window(GTK_WIDGET(gtk->gtk_window())) : nullptr;
  const xcb_window_t xid = gdk != nullptr ? static_cast<xcb_window_t>(gdk_x11_window_get_xid(gdk))
                                          : xcb_window_t{XCB_WINDOW_NONE};
  const std::string display = gdk_display_get_name(gdk_display_get_default());
  // Captures by value, so the factory can outlive this call and run on another thread.
  return [xid, display]() -> std::unique_ptr<PointerProbe> {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen_number);
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Advances to the screen number the connection reported, or stops when the list ends.
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
      xcb_disconnect(connection);
      return nullptr;
    }
    return std::make_unique<XcbProbe>(connection, screens.data->root, xid);
  };
}

}  // namespace quillet
