#pragma once

#include <gio/gio.h>

#include <string>

namespace quillet {

// Whether some connection of `bus` owns the well-known `name`; false when the bus does not
// answer.
bool bus_name_has_owner(GDBusConnection* bus, const std::string& name);

}  // namespace quillet
