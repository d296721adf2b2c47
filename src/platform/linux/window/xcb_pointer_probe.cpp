/*
 * Opens a watcher-side view of the X server for one board window: for_window gathers the board's X
 * window id, the default display's name and the window's scale value on the event-loop thread, and
 * returns a factory that opens a fresh XCB connection and finds the root of the screen that
 * connection names. The probe owns that connection through XcbConnection, which pairs it with
 * xcb_disconnect, and answers each query with blocking round trips whose replies XcbReply pairs
 * with free_reply. The _NET_FRAME_EXTENTS atom is interned once at construction, so that
 * board_frame can let add_frame grow the client rectangle by the window manager's frame.
 */
#include "platform/linux/window/xcb_pointer_probe.h"

#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/owned_ptr.h"
#include "platform/linux/window/gtk_app_window.h"

namespace quillet {
namespace {

// XCB hands out replies allocated with malloc, to be released with free; a named function can
// serve as a template argument for the reply holder.
void free_reply(void* reply) {
  std::free(reply);
}

template <typename T>
using XcbReply = OwnedPtr<T, free_reply>;
using XcbConnection = OwnedPtr<xcb_connection_t, xcb_disconnect>;

class XcbProbe final : public PointerProbe {
 public:
  XcbProbe(XcbConnection connection, xcb_window_t root, xcb_window_t board,
           std::shared_ptr<const std::atomic<int>> scale)
      : connection_(std::move(connection)), root_(root), board_(board), scale_(std::move(scale)) {
    // The length passed below is sizeof(name) - 1, which leaves out the terminating null, so the
    // server receives the 18 characters of the name.
    const char name[] = "_NET_FRAME_EXTENTS";
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 1, sizeof(name) - 1, name), nullptr));
    // With only_if_exists set to 1, an atom the server does not know comes back as XCB_ATOM_NONE.
    // A failed request leaves the default in place as well, and add_frame then does nothing.
    if (reply != nullptr) frame_extents_ = reply->atom;
  }

  // Querying the root window yields root-relative coordinates, which are screen positions in
  // physical pixels. A null reply means the request failed.
  std::optional<PixelPoint> pointer() override {
    const XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c(), xcb_query_pointer(c(), root_), nullptr));
    if (reply == nullptr) return std::nullopt;
    return PixelPoint{reply->root_x, reply->root_y};
  }

  std::optional<PixelRect> board_frame() override {
    // There is no X window when the board is not a GtkAppWindow or has no GdkWindow; then no
    // request is sent at all.
    if (board_ == XCB_WINDOW_NONE) return std::nullopt;
    // Geometry gives the client size, but its x and y are relative to the parent window, so the
    // screen origin comes from translating (0, 0) into root coordinates.
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c(), xcb_get_geometry(c(), board_), nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c(), xcb_translate_coordinates(c(), board_, root_, 0, 0), nullptr));
    // If either reply is missing (the window is gone, say), the result is nothing; both holders
    // still free whatever did arrive.
    if (geometry == nullptr || origin == nullptr) return std::nullopt;
    PixelRect rect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    add_frame(rect);
    return rect;
  }

  // GDK's own figure, which the X server does not know.
  double board_scale() override { return scale_->load(); }

 private:
  xcb_connection_t* c() const { return connection_.get(); }

  // A frame drawn by the window manager belongs to the window's rectangle too.
  void add_frame(PixelRect& rect) {
    if (frame_extents_ == XCB_ATOM_NONE) return;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, board_, frame_extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // The property holds four 32-bit values in the order left, right, top, bottom, which is 16
    // bytes. For example, a client at (100, 200) of size 340x540 with extents 1, 1, 30, 1 becomes
    // (99, 170), 342x571.
    if (reply != nullptr && reply->format == 32 &&
        xcb_get_property_value_length(reply.get()) == 16) {
      const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
      rect.x -= static_cast<int>(e[0]);
      rect.y -= static_cast<int>(e[2]);
      rect.width += static_cast<int>(e[0] + e[1]);
      rect.height += static_cast<int>(e[2] + e[3]);
    }
  }

  XcbConnection connection_;
  xcb_window_t root_;
  xcb_window_t board_;
  // The window's own shared value, or a fixed 1 when the board is not a GtkAppWindow.
  std::shared_ptr<const std::atomic<int>> scale_;
  xcb_atom_t frame_extents_ = XCB_ATOM_NONE;
};

}  // namespace

// Runs on the event-loop thread, so every GDK call happens here and the factory itself touches
// only XCB.
PointerProbeFactory XcbPointerProbes::for_window(Window& board) {
  auto* gtk = dynamic_cast<GtkAppWindow*>(&board);
  GdkWindow* gdk = gtk != nullptr ? gtk_widget_get_window(GTK_WIDGET(gtk->gtk_window())) : nullptr;
  const xcb_window_t xid = gdk != nullptr ? static_cast<xcb_window_t>(gdk_x11_window_get_xid(gdk))
                                          : xcb_window_t{XCB_WINDOW_NONE};
  const std::string display = gdk_display_get_name(gdk_display_get_default());
  std::shared_ptr<const std::atomic<int>> scale = std::make_shared<std::atomic<int>>(1);
  if (gtk != nullptr) scale = gtk->shared_scale();
  // Everything is captured by value, so the factory and the probes it opens can run on the
  // watcher's thread after this call returns.
  return [xid, display, scale]() -> std::unique_ptr<PointerProbe> {
    int screen_number = 0;
    // xcb_connect never returns nothing: a failed connection is an object in an error state.
    XcbConnection connection(xcb_connect(display.c_str(), &screen_number));
    if (xcb_connection_has_error(connection.get())) return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // Steps to the screen whose number xcb_connect reported, stopping early if the list runs out.
    // Screen 1 of two, for example, takes one step.
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    // A screen number beyond the list leaves rem at 0. On this and the error return, the holder
    // disconnects the connection.
    if (screens.rem == 0) return nullptr;
    const xcb_window_t root = screens.data->root;
    return std::make_unique<XcbProbe>(std::move(connection), root, xid, scale);
  };
}

}  // namespace quillet
