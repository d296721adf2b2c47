#pragma once

#include <cstdint>
#include <filesystem>

#include "base/outcome.h"

namespace quillet {

struct BackupContents {
  std::int64_t tasks = 0;
  std::int64_t open_tasks = 0;
  std::int64_t groups = 0;
};

// Whether the bytes of `file` make a sound database of this program, one it would open and
// migrate without complaint: SQLite's full integrity check, the migration record matching the
// program's own migrations, and the task and group tables readable. Files beside it (a log) play
// no part. Reads only.
Result<BackupContents> check_backup_file(const std::filesystem::path& file);

// SQLite's quick check of the live database as the program sees it. Reads only.
Outcome quick_check_database(const std::filesystem::path& file);

}  // namespace quillet
