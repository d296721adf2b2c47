#include "platform/linux/gtk_app_window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <map>
#include <utility>

#include "platform/linux/page_bridge_script.h"

namespace quillet {
namespace {

// Our windows by X id, for the raw focus events seen by the filter.
std::map<unsigned long, GtkAppWindow*>& windows_by_xid() {
  static std::map<unsigned long, GtkAppWindow*> map;
  return map;
}

int px(double logical) {
  return static_cast<int>(std::lround(logical));
}

void apply_size_limits(GtkWindow* window, const WindowSpec& window_spec) {
  GdkGeometry geometry{};
  int hints = 0;
  if (window_spec.min_size) {
    geometry.min_width = px(window_spec.min_size->width);
    geometry.min_height = px(window_spec.min_size->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (window_spec.max_size) {
    geometry.max_width = px(window_spec.max_size->width);
    geometry.max_height = px(window_spec.max_size->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
}

}  // namespace

GtkAppWindow::GtkAppWindow(const WindowSpec& window_spec, WebKitWebView* view, GList* icons,
                           const WindowEventHandler& handler)
    : label_(window_spec.label),
      spec_(window_spec),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(view),
      handler_(handler) {
  gtk_window_set_title(window_, window_spec.title.c_str());
  gtk_window_set_role(window_, window_spec.label.c_str());
  gtk_window_set_default_size(window_, px(window_spec.size.width), px(window_spec.size.height));
  apply_size_limits(window_, window_spec);
  gtk_window_set_resizable(window_, window_spec.resizable);
  gtk_window_set_decorated(window_, window_spec.decorations);
  gtk_window_set_deletable(window_, window_spec.closable);
  gtk_window_set_keep_above(window_, window_spec.always_on_top);
  gtk_window_set_keep_below(window_, window_spec.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, window_spec.skip_taskbar);
  gtk_window_set_focus_on_map(window_, window_spec.focus_on_show);
  gtk_window_set_accept_focus(window_, window_spec.focusable);
  if (window_spec.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (window_spec.visible_on_all_workspaces) gtk_window_stick(window_);
  if (window_spec.maximized) gtk_window_maximize(window_);
  if (window_spec.fullscreen) gtk_window_fullscreen(window_);
  if (icons != nullptr) gtk_window_set_icon_list(window_, icons);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // A fixed-size window takes its size from its content, and a web view asks for none.
  if (!window_spec.resizable)
    gtk_widget_set_size_request(GTK_WIDGET(view_), px(window_spec.size.width),
                                px(window_spec.size.height));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_first_map), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_page_lost), this);
  // A hidden window still gets its X window now, so it exists for the window system from start-up.
  gtk_widget_realize(GTK_WIDGET(window_));
  if (!window_spec.visible) place_unmapped(window_spec);
}

void GtkAppWindow::place_unmapped(const WindowSpec& window_spec) {
  // GTK sizes and centres a window only when it is first shown; until then its X window would
  // sit at the origin with a guessed size.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  const int width = px(window_spec.size.width);
  const int height = px(window_spec.size.height);
  GdkRectangle area{0, 0, width, height};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  const int x = window_spec.centered ? area.x + (area.width - width) / 2 : area.x;
  const int y = window_spec.centered ? area.y + (area.height - height) / 2 : area.y;
  gdk_window_move_resize(gdk, x, y, width, height);
}

Outcome GtkAppWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return Outcome::ok();
}

Outcome GtkAppWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return Outcome::ok();
}

Result<bool> GtkAppWindow::is_visible() const {
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Outcome GtkAppWindow::center() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk)
                                       : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) return Outcome::error("no monitor to centre the window on");
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return Outcome::ok();
}

Outcome GtkAppWindow::set_position(double x, double y) {
  gtk_window_move(window_, px(x), px(y));
  return Outcome::ok();
}

Outcome GtkAppWindow::set_size(double width, double height) {
  if (width < 1 || height < 1) return Outcome::error("window size must be positive");
  gtk_window_resize(window_, px(width), px(height));
  return Outcome::ok();
}

Outcome GtkAppWindow::focus() {
  return present_with_focus();
}

Outcome GtkAppWindow::set_keep_above(bool on) {
  gtk_window_set_keep_above(window_, on);
  return Outcome::ok();
}

Outcome GtkAppWindow::set_input_passthrough(bool on) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return Outcome::error("the window has no native window");
  // The web view draws into the toplevel's own X window, so its input shape decides.
  if (on) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk, nothing, 0, 0);
    cairo_region_destroy(nothing);
  } else {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
  }
  // A reparenting window manager keeps its frame around the window, and not every one copies
  // the window's input shape to it; the frame would then take the clicks meant for what lies
  // beneath. The frame is ours to shape as well: it exists only for this window.
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, GDK_WINDOW_XID(gdk), &root, &parent, &children, &count) != 0) {
    if (children != nullptr) XFree(children);
    if (parent != 0 && parent != root) {
      gdk_x11_display_error_trap_push(gdk_window_get_display(gdk));
      if (on) {
        XShapeCombineRectangles(display, parent, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
      } else {
        XShapeCombineMask(display, parent, ShapeInput, 0, 0, 0, ShapeSet);
      }
      gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdk));
    }
  }
  return Outcome::ok();
}

Outcome GtkAppWindow::lower_to_bottom() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return Outcome::error("the window has no native window");
  gdk_window_lower(gdk);
  return Outcome::ok();
}

Outcome GtkAppWindow::present_with_focus() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // The server's time on one of our own windows: window managers refuse focus requests that
  // carry no time or an old one.
  const guint32 now = gdk != nullptr ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  present_on_map_ = !gtk_widget_get_mapped(GTK_WIDGET(window_));
  gtk_window_present_with_time(window_, now);
  return Outcome::ok();
}

Outcome GtkAppWindow::start_move_drag() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window_)));
  int x = 0, y = 0;
  GdkModifierType buttons{};
  gdk_window_get_device_position(root, pointer, &x, &y, &buttons);
  // The page asks after the press; a quick click may be over by then, and a move started with
  // no button held would leave the window stuck to the pointer.
  if ((buttons & GDK_BUTTON1_MASK) == 0) return Outcome::ok();
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return Outcome::ok();
}

Outcome GtkAppWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return Outcome::ok();
}

WindowFacts GtkAppWindow::facts() const {
  WindowFacts f;
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  f.title = gtk_window_get_title(window_) ? gtk_window_get_title(window_) : "";
  f.scale_factor = scale;
  if (gdk != nullptr) {
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    f.inner_position = {x * scale, y * scale};
    f.inner_size = {gdk_window_get_width(gdk) * scale, gdk_window_get_height(gdk) * scale};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    f.outer_position = {frame.x * scale, frame.y * scale};
    f.outer_size = {frame.width * scale, frame.height * scale};
    const GdkWindowState state = gdk_window_get_state(gdk);
    f.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    f.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    f.always_on_top =
        gtk_widget_get_mapped(widget) ? (state & GDK_WINDOW_STATE_ABOVE) != 0 : spec_.always_on_top;
  }
  f.visible = gtk_widget_get_visible(widget);
  f.focused = gtk_window_is_active(window_);
  f.maximized = gtk_window_is_maximized(window_);
  f.decorated = gtk_window_get_decorated(window_);
  f.resizable = gtk_window_get_resizable(window_);
  f.maximizable = spec_.maximizable && f.resizable;
  f.minimizable = spec_.minimizable;
  f.closable = gtk_window_get_deletable(window_);
  f.enabled = gtk_widget_is_sensitive(widget);
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme, nullptr);
  const char* env_theme = std::getenv("GTK_THEME");
  f.dark_theme = prefer_dark || (theme != nullptr && g_str_has_suffix(theme, "-dark")) ||
                 (env_theme != nullptr && g_str_has_suffix(env_theme, ":dark"));
  g_free(theme);
  return f;
}

void GtkAppWindow::send_to_page(const std::string& event, const std::string& payload_json) {
  // The event's name and payload travel as arguments, never as script text.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  webkit_web_view_call_async_javascript_function(view_, "window.__quilletDeliver(name, payload);",
                                                 -1, g_variant_builder_end(&args), kBridgeWorld,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void GtkAppWindow::emit(WindowEvent event) {
  if (handler_) handler_(*this, event);
}

gboolean GtkAppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkAppWindow*>(self)->emit(WindowEvent::CloseRequested);
  return TRUE;  // the window itself is never destroyed
}

gboolean GtkAppWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  if (!window->focus_change_by_grab_) window->emit(WindowEvent::FocusGained);
  return FALSE;
}

gboolean GtkAppWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  // A keyboard grab (a hotkey, the window manager's own keys) takes the focus for a moment and
  // gives it back: that is no loss of focus.
  if (!window->focus_change_by_grab_) window->emit(WindowEvent::FocusLost);
  return FALSE;
}

void GtkAppWindow::on_page_lost(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                gpointer self) {
  // Both views share one renderer: without this, both windows would stay blank until restart.
  static_cast<GtkAppWindow*>(self)->emit(WindowEvent::PageLost);
  webkit_web_view_reload(view);
}

gboolean GtkAppWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  // A window manager may refuse focus to a window that is not mapped yet; ask again now.
  if (std::exchange(window->present_on_map_, false)) {
    gtk_window_present_with_time(
        window->window_,
        gdk_x11_get_server_time(gtk_widget_get_window(GTK_WIDGET(window->window_))));
  }
  return FALSE;
}

GdkFilterReturn GtkAppWindow::watch_focus_mode(GdkXEvent* raw, GdkEvent*, gpointer) {
  auto* xevent = static_cast<XEvent*>(raw);
  unsigned long xid = 0;
  int mode = NotifyNormal;
  if (xevent->type == FocusIn || xevent->type == FocusOut) {
    xid = xevent->xfocus.window;
    mode = xevent->xfocus.mode;
  } else if (xevent->type == GenericEvent && xevent->xcookie.data != nullptr &&
             (xevent->xcookie.evtype == XI_FocusIn || xevent->xcookie.evtype == XI_FocusOut)) {
    static int xi_opcode = -1;
    if (xi_opcode < 0) {
      int event = 0, error = 0;
      if (!XQueryExtension(xevent->xcookie.display, "XInputExtension", &xi_opcode, &event,
                           &error)) {
        xi_opcode = 0;
      }
    }
    if (xevent->xcookie.extension != xi_opcode) return GDK_FILTER_CONTINUE;
    const auto* focus = static_cast<const XIFocusInEvent*>(xevent->xcookie.data);
    xid = focus->event;
    mode = focus->mode;
  } else {
    return GDK_FILTER_CONTINUE;
  }
  const auto it = windows_by_xid().find(xid);
  if (it != windows_by_xid().end()) {
    it->second->focus_change_by_grab_ = mode == NotifyGrab || mode == NotifyUngrab;
  }
  return GDK_FILTER_CONTINUE;
}

gboolean GtkAppWindow::on_first_map(GtkWidget* widget, GdkEvent*, gpointer self) {
  // Centred once: later shows keep wherever the window was, as the user left it.
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_NONE);
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), self);
  return FALSE;
}

void GtkAppWindow::on_realize(GtkWidget* widget, gpointer self) {
  static const bool filter_installed = [] {
    gdk_window_add_filter(nullptr, watch_focus_mode, nullptr);
    return true;
  }();
  (void)filter_installed;
  windows_by_xid()[gdk_x11_window_get_xid(gtk_widget_get_window(widget))] =
      static_cast<GtkAppWindow*>(self);

  // Without a frame the window manager learns what the user may do from these hints alone.
  const auto& window_spec = static_cast<GtkAppWindow*>(self)->spec_;
  int functions = GDK_FUNC_MOVE;
  if (window_spec.resizable) functions |= GDK_FUNC_RESIZE;
  if (window_spec.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (window_spec.maximizable && window_spec.resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (window_spec.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), GdkWMFunction(functions));
}

}  // namespace quillet
