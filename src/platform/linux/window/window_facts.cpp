/*
 * Reads what GTK and the window system report about a window into WindowFacts, with geometry
 * multiplied by the widget's scale factor. Values that only exist once the window is realized or
 * mapped fall back to defaults or to the config.
 */
#include "platform/linux/window/window_facts.h"

#include <cstdlib>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

// Dark if any one of three holds: the prefer-dark setting, a theme name ending in "-dark", or
// GTK_THEME ending in ":dark".
bool prefers_dark(GtkWidget* widget) {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme_name, nullptr);
  // Owns the string g_object_get handed back, so it is freed on return.
  const GCharPtr theme(theme_name);
  const char* env_theme = std::getenv("GTK_THEME");
  return prefer_dark || (theme != nullptr && g_str_has_suffix(theme.get(), "-dark")) ||
         (env_theme != nullptr && g_str_has_suffix(env_theme, ":dark"));
}

}  // namespace

WindowFacts read_window_facts(GtkWindow* window, const WindowConfig& window_config) {
  WindowFacts f;
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  f.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  f.scale_factor = scale;
  // An unrealized window has no GdkWindow; its positions, sizes and state then keep WindowFacts'
  // defaults.
  if (gdk != nullptr) {
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    // An origin of 100,50 at scale 2 is reported as 200,100.
    f.inner_position = {x * scale, y * scale};
    f.inner_size = {gdk_window_get_width(gdk) * scale, gdk_window_get_height(gdk) * scale};
    GdkRectangle frame;
    // The frame extents take in the window manager's frame, so the outer rectangle can be larger
    // than the inner one.
    gdk_window_get_frame_extents(gdk, &frame);
    f.outer_position = {frame.x * scale, frame.y * scale};
    f.outer_size = {frame.width * scale, frame.height * scale};
    const GdkWindowState state = gdk_window_get_state(gdk);
    f.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    f.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    // Before the map the window manager has reported no state, so the configured keep-above stands
    // in.
    f.always_on_top = gtk_widget_get_mapped(widget) ? (state & GDK_WINDOW_STATE_ABOVE) != 0
                                                    : window_config.always_on_top;
  }
  f.visible = gtk_widget_get_visible(widget);
  f.focused = gtk_window_is_active(window);
  f.maximized = gtk_window_is_maximized(window);
  f.decorated = gtk_window_get_decorated(window);
  f.resizable = gtk_window_get_resizable(window);
  // Maximizable only with resizable, matching the functions the window manager is told.
  f.maximizable = window_config.maximizable && f.resizable;
  f.minimizable = window_config.minimizable;
  f.closable = gtk_window_get_deletable(window);
  f.enabled = gtk_widget_is_sensitive(widget);
  f.dark_theme = prefers_dark(widget);
  return f;
}

}  // namespace quillet
