#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_stamp.h"
#include "base/outcome.h"

namespace quillet {

struct BackupReport {
  enum class Kind {
    made,         // a new backup is in place
    unchanged,    // the database holds what the newest backup holds: no new one
    no_database,  // there is nothing to back up yet
  };
  Kind kind = Kind::no_database;
  std::filesystem::path file;  // the new backup, or the newest one when unchanged
  BackupContents contents;
  std::vector<std::filesystem::path> removed;  // older backups thinned out
};

struct BackupSteps {
  // Runs between making the copy and checking it, with the copy's path: lets a test damage it.
  std::function<void(const std::filesystem::path&)> before_check;
};

// Backs up `data`/todo.db into `data`/backups as todo-<now>.db: a consistent copy of what is
// committed, synced to disk, checked, then put in place; the older backups are then thinned.
// A copy that fails its check is removed and nothing else changes. A live database that fails
// its quick check is not copied and no backup is removed. The database is only read.
Result<BackupReport> take_backup(const std::filesystem::path& data, const BackupStamp& now,
                                 const BackupSteps& steps = {});

}  // namespace quillet
