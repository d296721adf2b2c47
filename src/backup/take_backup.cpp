#include "backup/take_backup.h"

#include <unistd.h>

#include <algorithm>

#include "backup/backup_folder.h"
#include "backup/backup_thinning.h"
#include "backup/durable_file.h"
#include "backup/folder_lock.h"
#include "backup/read_only_database.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartialPrefix = ".partial-";

// Copies left by a backup that was cut off (the program ended at its deadline, the machine went
// down): only names this code makes.
void remove_partial_copies(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> partial;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(kPartialPrefix)) partial.push_back(it->path());
  }
  for (const auto& file : partial) fs::remove(file, error);
}

// The removed backups; a backup that cannot be removed stays, and the next thinning tries again.
std::vector<fs::path> thin(const fs::path& data, const BackupStamp& now) {
  const auto backups = list_backups(data);
  std::vector<BackupStamp> stamps;
  for (const auto& backup : backups) stamps.push_back(backup.stamp);
  const auto thinning = thin_backups(stamps, now);
  std::vector<fs::path> removed;
  for (const auto& backup : backups) {
    if (std::find(thinning.removed.begin(), thinning.removed.end(), backup.stamp) ==
        thinning.removed.end()) {
      continue;
    }
    std::error_code error;
    if (fs::remove(backup.path, error)) removed.push_back(backup.path);
  }
  if (!removed.empty()) sync_to_disk(backups_folder(data));
  return removed;
}

Result<BackupContents> make_checked_copy(const fs::path& live, const fs::path& copy,
                                         const BackupSteps& steps) {
  using R = Result<BackupContents>;
  {
    auto source = ReadOnlyDatabase::open(live, ReadOnlyDatabase::View::live);
    if (!source.is_ok()) return R::error("cannot read the database: " + source.message());
    if (auto copied = source.value()->copy_into(copy); !copied.is_ok()) {
      return R::error("cannot copy the database: " + copied.message());
    }
  }
  if (auto synced = sync_to_disk(copy); !synced.is_ok()) return R::error(synced.message());
  if (steps.before_check) steps.before_check(copy);
  auto checked = check_backup_file(copy);
  if (!checked.is_ok()) return R::error("the new copy failed its check: " + checked.message());
  return checked;
}

}  // namespace

Result<BackupReport> take_backup(const fs::path& data, const BackupStamp& now,
                                 const BackupSteps& steps) {
  using R = Result<BackupReport>;
  const fs::path live = data / kDatabaseFileName;
  std::error_code error;
  // Never made here: the program makes it when the page first opens it.
  if (!fs::is_regular_file(live, error)) return BackupReport{};
  if (auto quick = quick_check_database(live); !quick.is_ok()) {
    return R::error("the database fails its quick check (" + quick.message() +
                    "): no backup taken, and no older backup removed");
  }

  const fs::path folder = backups_folder(data);
  fs::create_directory(folder, error);
  if (error) return R::error("cannot make the folder " + folder.string() + ": " + error.message());
  auto lock = FolderLock::take(folder);
  if (!lock.is_ok()) return R::error(lock.message());
  remove_partial_copies(folder);

  const fs::path copy = folder / (std::string(kPartialPrefix) + std::to_string(::getpid()) + "-" +
                                  backup_file_name(now));
  auto contents = make_checked_copy(live, copy, steps);
  if (!contents.is_ok()) {
    fs::remove(copy, error);
    return R::error(contents.message() + "; the older backups are kept");
  }

  BackupReport report;
  report.contents = contents.value();
  const auto existing = list_backups(data);
  if (!existing.empty() && same_bytes(copy, existing.front().path)) {
    fs::remove(copy, error);
    report.kind = BackupReport::Kind::unchanged;
    report.file = existing.front().path;
    return report;
  }
  report.file = folder / backup_file_name(now);
  // A backup of this same second (taken at start, then again at quit) is older than this copy
  // of a changed file: the copy takes its name. The folder lock keeps any other taker out.
  const bool same_second = fs::exists(report.file, error);
  if (auto moved =
          same_second ? replace_file(copy, report.file) : move_without_replacing(copy, report.file);
      !moved.is_ok()) {
    fs::remove(copy, error);
    return R::error(moved.message());
  }
  if (auto synced = sync_to_disk(folder); !synced.is_ok()) return R::error(synced.message());
  report.kind = BackupReport::Kind::made;
  report.removed = thin(data, now);
  return report;
}

}  // namespace quillet
