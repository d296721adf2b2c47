/*
 * Splits backup stamps into kept and removed by a retention rule measured from now. It keeps every
 * backup of today and yesterday, the newest of each day within seven days, of each ISO week within
 * four weeks, and of each month within six months. At least three are kept when that many exist.
 */
#include "backup/backup_thinning.h"

#include <algorithm>
#include <functional>
#include <set>

namespace quillet {
namespace {

constexpr int kAllOfTheLastDays = 2;
constexpr int kDailyDays = 7;
constexpr int kWeeklyWeeks = 4;
constexpr int kMonthlyMonths = 6;
constexpr std::size_t kAtLeast = 3;

using std::chrono::days;
using std::chrono::sys_days;

// Goes back to Monday of the ISO week: a Wednesday has encoding 3, so two days are subtracted.
sys_days week_start(sys_days day) {
  const std::chrono::weekday weekday(day);
  return day - days(weekday.iso_encoding() - 1);
}

int month_number(const BackupStamp& stamp) {
  return stamp.year * 12 + (stamp.month - 1);
}

}  // namespace

Thinning thin_backups(std::vector<BackupStamp> backups, const BackupStamp& now) {
  std::sort(backups.begin(), backups.end(), std::greater<>());
  const sys_days today = now.calendar_day();
  const sys_days this_week = week_start(today);
  const int this_month = month_number(now);

  std::set<sys_days> days_seen, weeks_seen;
  std::set<int> months_seen;
  Thinning out;
  for (const BackupStamp& stamp : backups) {
    const sys_days day = stamp.calendar_day();
    const sys_days week = week_start(day);
    const int month = month_number(stamp);
    // Newest first: the first one met in a day, week or month is that period's newest.
    const bool newest_of_day = days_seen.insert(day).second;
    const bool newest_of_week = weeks_seen.insert(week).second;
    const bool newest_of_month = months_seen.insert(month).second;
    // Ages count calendar days, weeks and months, not elapsed time. A stamp from 23:59 yesterday
    // has age 1 and is kept by the two-day rule.
    const auto age_days = (today - day).count();
    const bool keep = age_days < kAllOfTheLastDays || (newest_of_day && age_days < kDailyDays) ||
                      (newest_of_week && (this_week - week).count() < kWeeklyWeeks * 7) ||
                      (newest_of_month && this_month - month < kMonthlyMonths);
    (keep ? out.kept : out.removed).push_back(stamp);
  }
  // Too few left: the newest of the rest make up the number.
  while (out.kept.size() < kAtLeast && !out.removed.empty()) {
    // removed is in newest-first order, so its front is the newest dropped backup.
    out.kept.push_back(out.removed.front());
    out.removed.erase(out.removed.begin());
  }
  std::sort(out.kept.begin(), out.kept.end(), std::greater<>());
  return out;
}

}  // namespace quillet
