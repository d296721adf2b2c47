#pragma once

#include <string>

namespace quillet {

// Whether some process owns the well-known `name` on the user's session bus; false when there
// is no session bus to ask.
bool session_bus_name_has_owner(const std::string& name);

}  // namespace quillet
