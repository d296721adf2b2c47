#pragma once

#include <gtk/gtk.h>

#include <span>

#include "base/embedded_file.h"

namespace quillet {

// Pixbufs of every embedded PNG icon size, for gtk_window_set_icon_list. Caller frees with
// g_list_free_full(list, g_object_unref).
GList* load_icon_list(std::span<const EmbeddedFile> icons);

}  // namespace quillet
