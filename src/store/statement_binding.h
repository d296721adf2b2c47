#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "base/outcome.h"

namespace quillet {

// Binds `values` (a JSON array) to the statement's placeholders: "$N" and "?N" take value N,
// bare "?" take values 1, 2, 3, ... in order; binding stops at the first placeholder that asks
// past the end, leaving it and the rest NULL.
Outcome bind_values(sqlite3_stmt* stmt, const nlohmann::json& values);

}  // namespace quillet
