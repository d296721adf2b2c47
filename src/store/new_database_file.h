#pragma once

#include <filesystem>

#include "base/outcome.h"

namespace quillet {

// Creates `file` as an empty database that is in WAL mode from its first moment under its real
// name: it is made under a temporary name in the same folder, switched to WAL, closed, and only
// then linked into place. A crash or failure at any point leaves no file or a finished one,
// never an empty file or one in rollback-journal mode. True when this call made the file; false
// when it appeared meanwhile, made by someone else.
Result<bool> create_wal_database(const std::filesystem::path& file);

// Takes away a file that create_wal_database just made but that could not be used after all, so
// that no later load finds an empty database it did not ask to create.
void remove_new_database(const std::filesystem::path& file);

}  // namespace quillet
