#pragma once

#include <gtk/gtk.h>

#include "platform/window_config.h"

namespace quillet {

// Logical pixels rounded to GTK's whole units.
int to_units(double logical);

// The toplevel of one window holding `content`: title, size and its limits, stacking and taskbar
// hints, icons. Not realized yet; GTK holds it until it is destroyed.
GtkWindow* new_app_window(const WindowConfig& window_config, GtkWidget* content, GList* icons);

// Gives a realized window that is not shown the size and place showing it would give it.
void place_hidden_window(GtkWindow* window, const WindowConfig& window_config);

// Tells the window manager what the user may do with the window; without a frame it learns that
// from these hints alone. Once the window is realized.
void set_window_functions(GdkWindow* window, const WindowConfig& window_config);

}  // namespace quillet
