#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "base/outcome.h"
#include "platform/linux/gobject_ptr.h"

namespace quillet {

// The text of a GLib error, or a stand-in when there is none.
std::string error_text(const GErrorPtr& error);

// Finishes a D-Bus call on `bus` whose reply nobody needs: nothing when it succeeded, its error's
// text when it failed.
std::optional<std::string> finish_call(GObject* bus, GAsyncResult* result);

// Asks the bus for the well-known `name` without queueing for it: whether we own it now, or why
// the bus did not answer.
Result<bool> request_bus_name(GDBusConnection* bus, const std::string& name);

}  // namespace quillet
