#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "platform/linux/bus/bus_call.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

// The text of a GLib error, or a stand-in when there is none.
std::string error_text(const GErrorPtr& error);

// Finishes a D-Bus call on `bus` whose reply nobody needs: nothing when it succeeded, its error's
// text when it failed.
std::optional<std::string> finish_call(GObject* bus, GAsyncResult* result);

// Asks the bus for the well-known `name` without queueing for it; `answered` hears later whether we
// own it now, or why the bus did not answer. Dropping the call forgets the answer.
std::unique_ptr<BusCall> request_bus_name(GDBusConnection* bus, const std::string& name,
                                          std::function<void(Result<bool> owned)> answered);

}  // namespace quillet
