#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "base/outcome.h"
#include "cli/command_line.h"

namespace quillet {

struct BackupCommandParts {
  Result<std::filesystem::path> data;  // the data folder, or why there is none
  // Whether a copy of the program runs for this user (it holds the program's bus name).
  std::function<bool()> program_running;
  std::function<std::chrono::system_clock::time_point()> clock;
  std::ostream& out;
  std::ostream& err;
};

// Carries out --backups, --backup-now or --restore; returns the exit status: 0 done, 1 not done
// (a failure, the program running, nothing to back up or restore), 2 a file that is no backup.
int run_backup_command(const BackupRequest& request, const BackupCommandParts& parts);

}  // namespace quillet
