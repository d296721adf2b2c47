#include "platform/linux/window/gtk_app_window.h"

#include <gdk/gdkx.h>

#include <utility>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/hotkeys/late_keys.h"
#include "platform/linux/window/input_shape.h"
#include "platform/linux/window/window_facts.h"
#include "platform/linux/window/window_setup.h"

namespace quillet {

GtkAppWindow::GtkAppWindow(const WindowConfig& window_config, WebKitWebView* view, GList* icons,
                           const WindowEventHandler& handler)
    : config_(window_config),
      handler_(handler),
      window_(new_app_window(window_config, GTK_WIDGET(view), icons)),
      focus_([this](bool focused) {
        if (focused) keys_.deliver_soon();
        emit(focused ? WindowEvent::FocusGained : WindowEvent::FocusLost);
      }),
      page_(view, [this](WindowEvent event) { emit(event); }) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_first_map), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  if (window_config.corner_radius) {
    corners_ = std::make_unique<CornerShape>(window_, *window_config.corner_radius);
  }
  // A hidden window still gets its X window now, so it exists for the window system from start-up.
  gtk_widget_realize(GTK_WIDGET(window_));
  if (!window_config.visible) place_hidden_window(window_, window_config);
}

GtkAppWindow::~GtkAppWindow() {
  corners_.reset();
  keys_.drop();
  drop_late_keys_for(native());
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

Outcome GtkAppWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return Outcome::ok();
}

Outcome GtkAppWindow::hide() {
  // Keys still on their way to a window that hides would be typed into it unseen.
  keys_.drop();
  drop_late_keys_for(native());
  gtk_widget_hide(GTK_WIDGET(window_));
  return Outcome::ok();
}

Result<bool> GtkAppWindow::is_visible() const {
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Outcome GtkAppWindow::center() {
  GdkWindow* gdk = native();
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
  gtk_window_move(window_, to_units(x), to_units(y));
  return Outcome::ok();
}

Outcome GtkAppWindow::set_size(double width, double height) {
  if (width < 1 || height < 1) return Outcome::error("window size must be positive");
  gtk_window_resize(window_, to_units(width), to_units(height));
  return Outcome::ok();
}

Outcome GtkAppWindow::focus() {
  return present_with_focus(InputTime{});
}

Outcome GtkAppWindow::set_keep_above(bool on) {
  gtk_window_set_keep_above(window_, on);
  return Outcome::ok();
}

Outcome GtkAppWindow::set_input_passthrough(bool on) {
  return quillet::set_input_passthrough(native(), on);
}

Outcome GtkAppWindow::lower_to_bottom() {
  GdkWindow* gdk = native();
  if (gdk == nullptr) return Outcome::error("the window has no native window");
  gdk_window_lower(gdk);
  return Outcome::ok();
}

Outcome GtkAppWindow::present_with_focus(InputTime when) {
  // Window managers refuse focus requests that carry no time or an old one. Without the user's
  // input to answer, the server's time read on one of our own windows stands in.
  guint32 time = when.value;
  if (time == GDK_CURRENT_TIME && native() != nullptr) time = gdk_x11_get_server_time(native());
  present_on_map_ =
      gtk_widget_get_mapped(GTK_WIDGET(window_)) ? std::nullopt : std::optional<guint32>(time);
  if (!focus_.has_focus()) keys_.start(native());
  gtk_window_present_with_time(window_, time);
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
  WindowFacts facts = read_window_facts(window_, config_);
  // GTK's own idea of the focus drops during every keyboard grab, the hotkey's included.
  facts.focused = focus_.has_focus();
  return facts;
}

void GtkAppWindow::send_to_page(const std::string& event, const std::string& payload_json) {
  page_.send(event, payload_json);
}

void GtkAppWindow::emit(WindowEvent event) {
  if (handler_) handler_(*this, event);
}

gboolean GtkAppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  guard_callback("close request", [&] { window->emit(WindowEvent::CloseRequested); });
  return TRUE;  // the window itself is never destroyed
}

gboolean GtkAppWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  guard_callback("window shown", [&] {
    // A window manager may refuse focus to a window that is not mapped yet; ask again now.
    if (const auto time = std::exchange(window->present_on_map_, std::nullopt)) {
      gtk_window_present_with_time(window->window_, *time);
    }
  });
  return FALSE;
}

gboolean GtkAppWindow::on_first_map(GtkWidget* widget, GdkEvent*, gpointer self) {
  guard_callback("window shown", [&] {
    // Centred once: later shows keep wherever the window was, as the user left it.
    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_NONE);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), self);
  });
  return FALSE;
}

gboolean GtkAppWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  guard_callback("window moved", [&] { window->emit(WindowEvent::PlaceChanged); });
  return FALSE;
}

void GtkAppWindow::on_realize(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  guard_callback("window realized", [&] {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    window->focus_.watch(gdk_x11_window_get_xid(gdk));
    set_window_functions(gdk, window->config_);
    window->scale_->store(gdk_window_get_scale_factor(gdk));
  });
}

void GtkAppWindow::on_scale_changed(GtkWidget* widget, GParamSpec*, gpointer self) {
  auto* window = static_cast<GtkAppWindow*>(self);
  guard_callback("window scale changed", [&] {
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
      window->scale_->store(gdk_window_get_scale_factor(gdk));
    }
  });
}

}  // namespace quillet
