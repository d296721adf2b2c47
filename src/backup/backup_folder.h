#pragma once

#include <filesystem>
#include <vector>

#include "backup/backup_stamp.h"

namespace quillet {

inline constexpr const char* kDatabaseFileName = "todo.db";
inline constexpr const char* kBackupsFolderName = "backups";

struct BackupFile {
  BackupStamp stamp;
  std::filesystem::path path;
};

// The backups of the data folder `data`, newest first: the plain files named as backups are;
// anything else there is left out and never touched.
std::vector<BackupFile> list_backups(const std::filesystem::path& data);

inline std::filesystem::path backups_folder(const std::filesystem::path& data) {
  return data / kBackupsFolderName;
}

}  // namespace quillet
