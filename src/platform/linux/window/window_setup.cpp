/*
 * Builds a toplevel from a WindowConfig and applies the config at each stage of the window's life.
 * new_app_window sets hints before realization. set_window_functions needs the realized GdkWindow,
 * and place_hidden_window positions a realized window that is not shown. Every logical size passes
 * through to_units.
 */
#include "platform/linux/window/window_setup.h"

#include <cmath>

namespace quillet {
namespace {

// Sends only the limits the config has; with neither, GTK is not given geometry hints at all.
void apply_size_limits(GtkWindow* window, const WindowConfig& window_config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (window_config.min_size) {
    geometry.min_width = to_units(window_config.min_size->width);
    geometry.min_height = to_units(window_config.min_size->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (window_config.max_size) {
    geometry.max_width = to_units(window_config.max_size->width);
    geometry.max_height = to_units(window_config.max_size->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
}

}  // namespace

// GTK sizes and centres a window only when it is first shown; until then its X window would sit
// at the origin with a guessed size.
void place_hidden_window(GtkWindow* window, const WindowConfig& window_config) {
  // The window must already be realized: the move below acts on its GdkWindow directly.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor; with no monitor at all, the area stays at the origin and the
  // window's own size, so it lands at 0,0.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  const int width = to_units(window_config.size.width);
  const int height = to_units(window_config.size.height);
  GdkRectangle area{0, 0, width, height};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  // A 1920x1053 work area at 0,27 with an 800x600 window gives x = 560 and y = 27 + 226 = 253;
  // integer division drops the half.
  const int x = window_config.centered ? area.x + (area.width - width) / 2 : area.x;
  const int y = window_config.centered ? area.y + (area.height - height) / 2 : area.y;
  gdk_window_move_resize(gdk, x, y, width, height);
}

int to_units(double logical) {
  // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
  return static_cast<int>(std::lround(logical));
}

GtkWindow* new_app_window(const WindowConfig& window_config, GtkWidget* content, GList* icons) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, window_config.title.c_str());
  // The role carries the label, which the window manager can use to tell windows apart.
  gtk_window_set_role(window, window_config.label.c_str());
  gtk_window_set_default_size(window, to_units(window_config.size.width),
                              to_units(window_config.size.height));
  apply_size_limits(window, window_config);
  gtk_window_set_resizable(window, window_config.resizable);
  gtk_window_set_decorated(window, window_config.decorations);
  gtk_window_set_deletable(window, window_config.closable);
  gtk_window_set_keep_above(window, window_config.always_on_top);
  gtk_window_set_keep_below(window, window_config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, window_config.skip_taskbar);
  gtk_window_set_focus_on_map(window, window_config.focus_on_show);
  gtk_window_set_accept_focus(window, window_config.focusable);
  // Centring wins over an explicit position when both are set.
  if (window_config.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (window_config.position) {
    gtk_window_move(window, to_units(window_config.position->x),
                    to_units(window_config.position->y));
  }
  // These requests are recorded now and take effect when the window is mapped.
  if (window_config.visible_on_all_workspaces) gtk_window_stick(window);
  if (window_config.maximized) gtk_window_maximize(window);
  if (window_config.fullscreen) gtk_window_fullscreen(window);
  if (icons != nullptr) gtk_window_set_icon_list(window, icons);

  gtk_container_add(GTK_CONTAINER(window), content);
  // A fixed-size window takes its size from its content, and a web view asks for none.
  if (!window_config.resizable)
    gtk_widget_set_size_request(content, to_units(window_config.size.width),
                                to_units(window_config.size.height));
  gtk_widget_show(content);
  return window;
}

void set_window_functions(GdkWindow* window, const WindowConfig& window_config) {
  // Moving is always allowed; maximizing also needs resizing, as in the facts reported.
  int functions = GDK_FUNC_MOVE;
  if (window_config.resizable) functions |= GDK_FUNC_RESIZE;
  if (window_config.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (window_config.maximizable && window_config.resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (window_config.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(window, GdkWMFunction(functions));
}

}  // namespace quillet
