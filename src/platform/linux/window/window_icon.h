#pragma once

#include <span>

#include "base/embedded_file.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

// Pixbufs of every embedded PNG icon size, for gtk_window_set_icon_list.
ObjectList load_icon_list(std::span<const EmbeddedFile> icons);

}  // namespace quillet
