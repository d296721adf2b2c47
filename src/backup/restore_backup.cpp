#include "backup/restore_backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include "backup/backup_folder.h"
#include "backup/durable_file.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Beside a database, the files SQLite reads with it.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(fs::path file, const char* suffix) {
  return file.concat(suffix);
}

// The program keeps its database in WAL mode; a backup is a single file in rollback mode.
Outcome switch_to_wal(const fs::path& file) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string error;
  if (opened != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
  }
  // The last connection folds its log back and removes it.
  sqlite3_close_v2(db);
  if (!error.empty()) return Outcome::error("cannot prepare the copy: " + error);
  return Outcome::ok();
}

Outcome stage(const fs::path& backup, const fs::path& staging) {
  if (auto copied = copy_synced(backup, staging); !copied.is_ok()) return copied;
  if (auto wal = switch_to_wal(staging); !wal.is_ok()) return wal;
  // What is put in place is checked, not only what it was copied from.
  if (auto checked = check_backup_file(staging); !checked.is_ok()) {
    return Outcome::error("the copy failed its check: " + checked.message());
  }
  return sync_to_disk(staging);
}

void remove_staging(const fs::path& staging) {
  std::error_code ignored;
  fs::remove(staging, ignored);
  for (const char* side : kSideFiles) fs::remove(with_suffix(staging, side), ignored);
}

}  // namespace

RestoreReport restore_backup(const fs::path& data, const fs::path& backup, const BackupStamp& now) {
  RestoreReport report;
  auto checked = check_backup_file(backup);
  if (!checked.is_ok()) {
    report.status = RestoreReport::Status::not_a_backup;
    report.message = checked.message();
    return report;
  }
  report.contents = checked.value();

  std::error_code error;
  fs::create_directories(data, error);
  if (error) {
    report.message = "cannot make the folder " + data.string() + ": " + error.message();
    return report;
  }
  const fs::path live = data / kDatabaseFileName;
  const fs::path staging = data / (".restoring-" + std::to_string(::getpid()) + ".db");
  remove_staging(staging);
  if (auto staged = stage(backup, staging); !staged.is_ok()) {
    remove_staging(staging);
    report.message = staged.message();
    return report;
  }

  // Every name is checked free before anything moves, so that a database is never parted from
  // its log halfway.
  const fs::path aside = with_suffix(live, (".before-restore-" + compact_stamp(now)).c_str());
  for (const char* side : {"", "-wal", "-shm", "-journal"}) {
    if (fs::exists(fs::symlink_status(with_suffix(aside, side), error))) {
      remove_staging(staging);
      report.message = with_suffix(aside, side).string() + " exists already; try again";
      return report;
    }
  }
  // The logs go first: a log left beside a database it does not belong to would be replayed
  // into it.
  for (const char* side : kSideFiles) {
    const fs::path from = with_suffix(live, side);
    if (!fs::exists(fs::symlink_status(from, error))) continue;
    const fs::path to = with_suffix(aside, side);
    if (auto moved = move_without_replacing(from, to); !moved.is_ok()) {
      remove_staging(staging);
      report.message = moved.message();
      return report;
    }
    report.set_aside.push_back(to);
  }
  if (fs::exists(fs::symlink_status(live, error))) {
    if (auto moved = move_without_replacing(live, aside); !moved.is_ok()) {
      remove_staging(staging);
      report.message = moved.message();
      return report;
    }
    report.set_aside.insert(report.set_aside.begin(), aside);
  }
  if (auto moved = move_without_replacing(staging, live); !moved.is_ok()) {
    remove_staging(staging);
    report.message = moved.message();
    return report;
  }
  sync_to_disk(data);
  report.status = RestoreReport::Status::restored;
  return report;
}

}  // namespace quillet
