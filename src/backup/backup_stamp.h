#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// A backup's local date and time, to the second, as its file name carries it.
struct BackupStamp {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  auto operator<=>(const BackupStamp&) const = default;

  // The calendar day, counted like system days, for day arithmetic that ignores the hour.
  std::chrono::sys_days calendar_day() const;
};

// "YYYYMMDD-HHMMSS", the stamp in file names.
std::string compact_stamp(const BackupStamp& stamp);
// "todo-YYYYMMDD-HHMMSS.db".
std::string backup_file_name(const BackupStamp& stamp);
// The stamp of a name written by backup_file_name; nothing for any other name.
std::optional<BackupStamp> parse_backup_file_name(std::string_view name);

// "YYYY-MM-DD HH:MM:SS", as people read it.
std::string shown_stamp(const BackupStamp& stamp);

// The local date and time of `when`, in the time zone the process runs in.
BackupStamp local_stamp(std::chrono::system_clock::time_point when);

}  // namespace quillet
