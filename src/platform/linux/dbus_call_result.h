#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "platform/linux/gobject_ptr.h"

namespace quillet {

// The text of a GLib error, or a stand-in when there is none.
std::string error_text(const GErrorPtr& error);

// Finishes a D-Bus call on `bus` whose reply nobody needs: nothing when it succeeded, its error's
// text when it failed.
std::optional<std::string> finish_call(GObject* bus, GAsyncResult* result);

}  // namespace quillet
