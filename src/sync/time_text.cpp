/*
 * Converts between instants and the three stamp texts the page stores: ISO UTC completion times,
 * local "YYYY-MM-DD HH:MM:SS" creation times, and plain dates. parse_stamp checks the shared
 * day-and-clock shape, and each caller then checks its own tail. Printing goes through std::tm and
 * one snprintf helper, filled from UTC arithmetic or from the process's local zone.
 */
#include "sync/time_text.h"

#include <cstdio>
#include <ctime>

namespace quillet::sync {

namespace {

using std::chrono::sys_days;
using std::chrono::sys_seconds;

// The number in text[at, at + count), digits only.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  // A field running past the end of the text fails rather than reading out of range.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

struct Clock {
  int hour = 0, minute = 0, second = 0;
};

// "YYYY-MM-DD?HH:MM:SS" with `separator` between day and time.
std::optional<std::pair<std::chrono::year_month_day, Clock>> parse_stamp(std::string_view text,
                                                                         char separator) {
  // Only the layout of the first 19 characters is checked here; text beyond them is left for the
  // caller.
  if (text.size() < 19 || text[10] != separator || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto day = parse_date(text.substr(0, 10));
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  // Second 60 is let through for a leap second; the day's range is checked by parse_date.
  if (!day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return std::pair{*day, Clock{*hour, *minute, *second}};
}

std::string stamp_text(const std::tm& tm, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return text;
}

std::tm utc_tm(sys_seconds at) {
  // Flooring to days keeps the time of day in [0, 24h) even for instants before the epoch.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss clock(at - day);
  std::tm tm{};
  tm.tm_year = int(ymd.year()) - 1900;
  tm.tm_mon = int(unsigned(ymd.month())) - 1;
  tm.tm_mday = int(unsigned(ymd.day()));
  tm.tm_hour = int(clock.hours().count());
  tm.tm_min = int(clock.minutes().count());
  tm.tm_sec = int(clock.seconds().count());
  return tm;
}

std::tm local_tm(sys_seconds at) {
  const std::time_t seconds = std::time_t(at.time_since_epoch().count());
  std::tm tm{};
  // localtime_r fills the caller's tm rather than a shared static one.
  localtime_r(&seconds, &tm);
  return tm;
}

}  // namespace

std::optional<std::chrono::year_month_day> parse_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                                         std::chrono::day(*day)};
  // ok() refuses days the month lacks: "2026-02-30" fails, "2024-02-29" passes.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string date_text(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return text;
}

std::optional<sys_seconds> parse_iso_utc(std::string_view text) {
  const auto stamp = parse_stamp(text, 'T');
  if (!stamp) return std::nullopt;
  std::string_view rest = text.substr(19);
  // An optional ".ddd" is skipped, so milliseconds are dropped, not rounded: ".999Z" reads as the
  // same second as ".000Z".
  if (rest.size() == 5 && rest[0] == '.' && digits(rest, 1, 3)) rest.remove_prefix(4);
  if (rest != "Z") return std::nullopt;
  const auto& [day, clock] = *stamp;
  // Second 60 rolls over: "2026-12-13T23:59:60Z" becomes 2026-12-14T00:00:00Z.
  return sys_days(day) + std::chrono::hours(clock.hour) + std::chrono::minutes(clock.minute) +
         std::chrono::seconds(clock.second);
}

std::string iso_utc_text(sys_seconds at) {
  return stamp_text(utc_tm(at), "%04d-%02d-%02dT%02d:%02d:%02d.000Z");
}

std::optional<sys_seconds> parse_local_time(std::string_view text) {
  const auto stamp = parse_stamp(text, ' ');
  if (!stamp || text.size() != 19) return std::nullopt;
  const auto& [day, clock] = *stamp;
  std::tm tm{};
  tm.tm_year = int(day.year()) - 1900;
  tm.tm_mon = int(unsigned(day.month())) - 1;
  tm.tm_mday = int(unsigned(day.day()));
  tm.tm_hour = clock.hour;
  tm.tm_min = clock.minute;
  tm.tm_sec = clock.second;
  tm.tm_isdst = -1;  // the zone's rule for that day decides
  const std::time_t seconds = std::mktime(&tm);
  // mktime returns -1 when the local time cannot be represented; tm_isdst of -1 lets it choose
  // daylight saving time for that day.
  if (seconds == std::time_t(-1)) return std::nullopt;
  return sys_seconds(std::chrono::seconds(seconds));
}

std::string local_time_text(sys_seconds at) {
  return stamp_text(local_tm(at), "%04d-%02d-%02d %02d:%02d:%02d");
}

std::string local_date_text(sys_seconds at) {
  return stamp_text(local_tm(at), "%04d-%02d-%02d");
}

}  // namespace quillet::sync
