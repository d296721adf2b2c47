#pragma once

#include <vector>

#include "base/outcome.h"
#include "store/migration.h"
#include "store/sqlite_connection.h"

namespace quillet {

// Brings the file up to date with the list's "up" migrations, recording each in
// _schema_migrations with its SHA-384 checksum; refuses files whose record disagrees.
Outcome run_migrations(Connection& connection, const std::vector<Migration>& migrations);

}  // namespace quillet
