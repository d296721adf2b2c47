#pragma once

#include <filesystem>

namespace quillet {

// Whether another process has `file` open as an SQLite database: a connection in WAL mode holds
// a shared lock on it for as long as it is open. False when there is no such file.
bool database_in_use(const std::filesystem::path& file);

}  // namespace quillet
