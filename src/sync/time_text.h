#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::sync {

// Conversions between the texts the page stores and instants. Local time is the process's TZ.

// "2026-12-13T20:45:00.000Z", the page's completion time (milliseconds optional on reading).
std::optional<std::chrono::sys_seconds> parse_iso_utc(std::string_view text);
std::string iso_utc_text(std::chrono::sys_seconds at);

// "2026-12-13 21:45:00" in local time, as SQLite's datetime('now','localtime') writes it.
std::optional<std::chrono::sys_seconds> parse_local_time(std::string_view text);
std::string local_time_text(std::chrono::sys_seconds at);

// "2026-12-13": the local day of an instant.
std::string local_date_text(std::chrono::sys_seconds at);

// A checked "YYYY-MM-DD" (a real calendar day).
std::optional<std::chrono::year_month_day> parse_date(std::string_view text);
std::string date_text(std::chrono::year_month_day day);

}  // namespace quillet::sync
