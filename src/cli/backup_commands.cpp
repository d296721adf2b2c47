/*
 * Carries out the command-line backup commands once the data folder is known: list the backups,
 * make one now, or restore one. Progress goes to `out` and failures to `err`. Each path returns an
 * exit status: 0 when done, 1 when not done, and 2 when a restore source is not a backup. The file
 * work is done by the backup functions; this code picks the case and words the report.
 */
#include "cli/backup_commands.h"

#include <cstdio>

#include "backup/backup_check.h"
#include "backup/backup_folder.h"
#include "backup/database_in_use.h"
#include "backup/restore_backup.h"
#include "backup/take_backup.h"
#include "cli/size_text.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

constexpr int kNotDone = 1;
constexpr int kNotABackup = 2;

// Adds a plural s unless the count is 1: counted(0, "task") gives "0 tasks" and counted(1,
// "group") gives "1 group".
std::string counted(std::int64_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string contents_text(const BackupContents& contents) {
  return counted(contents.tasks, "task") + " (" + std::to_string(contents.open_tasks) + " open), " +
         counted(contents.groups, "group");
}

// Each line shows the stamp, a size, the checked contents or why the check failed, and the path. A
// file whose size cannot be read shows as 0 B.
int list(const fs::path& data, const BackupCommandParts& parts) {
  const auto backups = list_backups(data);
  if (backups.empty()) {
    parts.out << "No backups yet in " << backups_folder(data).string() << "\n";
    return 0;
  }
  for (const auto& backup : backups) {
    std::error_code error;
    const auto size = fs::file_size(backup.path, error);
    const auto checked = check_backup_file(backup.path);
    char size_column[16];
    // %9s right-aligns the size in nine columns so the rows line up.
    std::snprintf(size_column, sizeof size_column, "%9s", size_text(error ? 0 : size).c_str());
    parts.out << shown_stamp(backup.stamp) << "  " << size_column << "  "
              << (checked.is_ok() ? contents_text(checked.value())
                                  : "fails its check: " + checked.message())
              << "  " << backup.path.string() << "\n";
  }
  return 0;
}

int back_up_now(const fs::path& data, const BackupCommandParts& parts) {
  // The stamp comes from the clock in `parts`. An unchanged database counts as done (status 0); a
  // missing one counts as not done.
  const auto report = take_backup(data, local_stamp(parts.clock()));
  if (!report.is_ok()) {
    parts.err << "quillet: backup failed: " << report.message() << "\n";
    return kNotDone;
  }
  switch (report.value().kind) {
    case BackupReport::Kind::no_database:
      parts.err << "quillet: there are no tasks to back up yet: "
                << (data / kDatabaseFileName).string() << " does not exist\n";
      return kNotDone;
    case BackupReport::Kind::unchanged:
      parts.out << "Nothing changed since the last backup, " << report.value().file.string()
                << "\n";
      return 0;
    case BackupReport::Kind::made:
      break;
  }
  parts.out << "Backed up " << contents_text(report.value().contents) << " to "
            << report.value().file.string() << "\n";
  for (const auto& removed : report.value().removed) {
    parts.out << "Removed the older backup " << removed.string() << "\n";
  }
  return 0;
}

int restore(const fs::path& data, const std::string& from, const BackupCommandParts& parts) {
  const fs::path live = data / kDatabaseFileName;
  // Refused while this program or any other process has the live file open, since that file is
  // about to be replaced.
  if (parts.program_running() || database_in_use(live)) {
    parts.err << "quillet: the program is running (or another one has " << live.string()
              << " open); quit it from the tray menu, then restore. Nothing was changed.\n";
    return kNotDone;
  }
  fs::path backup = from;
  // "latest" takes the first entry of list_backups, the same order the list command prints as
  // newest first.
  if (from == "latest") {
    const auto backups = list_backups(data);
    if (backups.empty()) {
      parts.err << "quillet: there is no backup to restore in " << backups_folder(data).string()
                << "\n";
      return kNotDone;
    }
    backup = backups.front().path;
  }
  const auto report = restore_backup(data, backup, local_stamp(parts.clock()));
  // A file that is no backup gets status 2 and the advice to list backups. A failed restore also
  // names each file it moved aside so the user can find them.
  switch (report.status) {
    case RestoreReport::Status::not_a_backup:
      parts.err << "quillet: " << backup.string()
                << " is not a backup that can be restored: " << report.message
                << "\nNothing was changed. Try 'quillet --backups' to list the backups.\n";
      return kNotABackup;
    case RestoreReport::Status::failed:
      parts.err << "quillet: restore failed: " << report.message << "\n";
      for (const auto& aside : report.set_aside) {
        parts.err << "quillet: moved aside: " << aside.string() << "\n";
      }
      return kNotDone;
    case RestoreReport::Status::restored:
      break;
  }
  parts.out << "Restored " << contents_text(report.contents) << " from " << backup.string() << "\n";
  for (const auto& aside : report.set_aside) {
    parts.out << "The replaced file is kept as " << aside.string() << "\n";
  }
  return 0;
}

}  // namespace

// Without a data folder no command can run. The final return only covers a kind outside the three
// in the switch.
int run_backup_command(const BackupRequest& request, const BackupCommandParts& parts) {
  if (!parts.data.is_ok()) {
    parts.err << "quillet: cannot find the data folder: " << parts.data.message() << "\n";
    return kNotDone;
  }
  const fs::path& data = parts.data.value();
  switch (request.kind) {
    case BackupRequest::Kind::list:
      return list(data, parts);
    case BackupRequest::Kind::now:
      return back_up_now(data, parts);
    case BackupRequest::Kind::restore:
      return restore(data, request.restore_from, parts);
  }
  return kNotDone;
}

}  // namespace quillet
