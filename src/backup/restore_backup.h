#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_stamp.h"

namespace quillet {

struct RestoreReport {
  enum class Status {
    restored,
    not_a_backup,  // the file failed its check: nothing was changed
    failed,        // something on the way failed: `message` says what, and where the files are
  };
  Status status = Status::failed;
  std::string message;
  BackupContents contents;
  // Where the database and its side files were moved, for the user to find them.
  std::vector<std::filesystem::path> set_aside;
};

// Puts the checked `backup` in place as `data`/todo.db. The database there and its -wal, -shm
// and -journal files are first moved aside as todo.db.before-restore-<now> (and -wal, ...):
// nothing is deleted, and no stale log is left to be replayed into the restored file. The
// program must not be running.
RestoreReport restore_backup(const std::filesystem::path& data, const std::filesystem::path& backup,
                             const BackupStamp& now);

}  // namespace quillet
