#pragma once

#include <vector>

#include "backup/backup_stamp.h"

namespace quillet {

struct Thinning {
  std::vector<BackupStamp> kept;     // newest first
  std::vector<BackupStamp> removed;  // newest first
};

// Which backups stay once `now` has come: every one of today and yesterday; the newest of each
// day of the last 7; of each week (Monday to Sunday) of the last 4; of each month of the last 6;
// and never fewer than 3 in all. A stamp later than `now` (the clock was put back) is kept, since
// its age is unknown.
Thinning thin_backups(std::vector<BackupStamp> backups, const BackupStamp& now);

}  // namespace quillet
