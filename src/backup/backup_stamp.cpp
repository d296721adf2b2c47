#include "backup/backup_stamp.h"

#include <cstdio>
#include <ctime>

namespace quillet {
namespace {

constexpr std::string_view kPrefix = "todo-";
constexpr std::string_view kSuffix = ".db";

// Decimal digits only.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::chrono::sys_days BackupStamp::calendar_day() const {
  using namespace std::chrono;
  return sys_days(year_month_day{std::chrono::year{year},
                                 std::chrono::month{static_cast<unsigned>(month)},
                                 std::chrono::day{static_cast<unsigned>(day)}});
}

std::string compact_stamp(const BackupStamp& s) {
  // Forty bytes leave room even for fields wider than their usual digits, such as a negative or
  // five-digit year.
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", s.year, s.month, s.day, s.hour,
                s.minute, s.second);
  return text;
}

std::string backup_file_name(const BackupStamp& stamp) {
  return std::string(kPrefix) + compact_stamp(stamp) + std::string(kSuffix);
}

std::optional<BackupStamp> parse_backup_file_name(std::string_view name) {
  // todo- YYYYMMDD - HHMMSS .db
  if (name.size() != kPrefix.size() + 8 + 1 + 6 + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix) || name[kPrefix.size() + 8] != '-') {
    return std::nullopt;
  }
  // A length of 23 with the dash at index 13 fixes the layout, so these slices hold exactly the 8
  // date and 6 time characters.
  const auto date = name.substr(kPrefix.size(), 8);
  const auto time = name.substr(kPrefix.size() + 9, 6);
  const auto year = digits(date.substr(0, 4)), month = digits(date.substr(4, 2)),
             day = digits(date.substr(6, 2)), hour = digits(time.substr(0, 2)),
             minute = digits(time.substr(2, 2)), second = digits(time.substr(4, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // A leap second may be written as :60.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  // ok() rejects impossible dates: 20230229 fails because 2023 is not a leap year, while 20240229
  // passes.
  const std::chrono::year_month_day date_of{std::chrono::year{*year},
                                            std::chrono::month{static_cast<unsigned>(*month)},
                                            std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date_of.ok()) return std::nullopt;
  return BackupStamp{*year, *month, *day, *hour, *minute, *second};
}

std::string shown_stamp(const BackupStamp& s) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", s.year, s.month, s.day, s.hour,
                s.minute, s.second);
  return text;
}

BackupStamp local_stamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // Converts in the process's time zone; tm_year counts from 1900 and tm_mon from 0, hence the
  // offsets.
  localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace quillet
