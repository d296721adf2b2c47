#pragma once

#include <filesystem>

#include "base/outcome.h"

namespace quillet {

// Each failure text names the file and the system's reason.

// Writes what the system still holds of `file` (or of a folder's entries) to the disk.
Outcome sync_to_disk(const std::filesystem::path& file);

// Copies `from` into the new file `to` (which must not exist) and syncs it.
Outcome copy_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` unless something is already called `to`.
Outcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` in one step, replacing whatever is called `to`.
Outcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the two files hold the same bytes; false when either cannot be read.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quillet
