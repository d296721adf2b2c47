/*
 * Collects the files in the data folder's backups folder whose names parse as backup names and
 * sorts them newest first.
 */
#include "backup/backup_folder.h"

#include <algorithm>

namespace quillet {

std::vector<BackupFile> list_backups(const std::filesystem::path& data) {
  std::vector<BackupFile> backups;
  std::error_code error;
  // A missing or unreadable folder, or an error partway through, ends the loop with whatever was
  // gathered so far. symlink_status leaves out links, even links to files.
  for (std::filesystem::directory_iterator it(backups_folder(data), error), end;
       !error && it != end; it.increment(error)) {
    const auto stamp = parse_backup_file_name(it->path().filename().string());
    std::error_code kind_error;
    if (stamp && it->symlink_status(kind_error).type() == std::filesystem::file_type::regular) {
      backups.push_back({*stamp, it->path()});
    }
  }
  std::sort(backups.begin(), backups.end(),
            [](const BackupFile& a, const BackupFile& b) { return a.stamp > b.stamp; });
  return backups;
}

}  // namespace quillet
