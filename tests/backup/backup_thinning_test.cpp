#include "backup/backup_thinning.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAreArray;
using namespace backup_test;

struct ThinningCase {
  const char* name;
  BackupStamp now;
  std::vector<BackupStamp> backups;
  std::vector<BackupStamp> kept;  // newest first; the rest is removed
};

// 2026-12-13 is a Sunday: its week began on Monday 2026-12-07.
const BackupStamp kNow = stamp(2026, 12, 13, 18);

TEST(BackupThinning, KeepsWhatEachPeriodNeedsAndRemovesTheRest) {
  const ThinningCase cases[] = {
      {"nothing to thin", kNow, {}, {}},
      {"every backup of today and yesterday stays",
       kNow,
       {stamp(2026, 12, 13, 9), stamp(2026, 12, 13, 8), stamp(2026, 12, 12, 23),
        stamp(2026, 12, 12, 7), stamp(2026, 12, 12, 0, 0, 1)},
       {stamp(2026, 12, 13, 9), stamp(2026, 12, 13, 8), stamp(2026, 12, 12, 23),
        stamp(2026, 12, 12, 7), stamp(2026, 12, 12, 0, 0, 1)}},
      {"two days back only the newest of each day stays",
       kNow,
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 12, 11, 20), stamp(2026, 12, 11, 8),
        stamp(2026, 12, 7, 20), stamp(2026, 12, 7, 10)},
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 12, 11, 20), stamp(2026, 12, 7, 20)}},
      {"beyond 7 days the newest of each Monday-to-Sunday week and of each month stays",
       kNow,
       // 12-06 is the Sunday of the week before; 11-30 its Monday and November's newest; 11-29
       // and 11-23 are Sunday and Monday of the week before that.
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 12, 11), stamp(2026, 12, 6),
        stamp(2026, 12, 5), stamp(2026, 11, 30), stamp(2026, 11, 29), stamp(2026, 11, 23)},
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 12, 11), stamp(2026, 12, 6),
        stamp(2026, 11, 30), stamp(2026, 11, 29)}},
      {"the fourth week back is the last weekly one; then only months",
       kNow,
       // The weeks from 12-07 (this one), 11-30, 11-23 and 11-16 are the four; 11-15 is in the
       // fifth and not November's newest. October's newest stays.
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 11, 29), stamp(2026, 11, 22),
        stamp(2026, 11, 15), stamp(2026, 10, 31), stamp(2026, 10, 2)},
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 11, 29), stamp(2026, 11, 22),
        stamp(2026, 10, 31)}},
      {"the newest of each of the last six months, across the year's end",
       stamp(2027, 2, 10),
       {stamp(2027, 2, 10), stamp(2027, 2, 9), stamp(2027, 1, 3), stamp(2026, 12, 30),
        stamp(2026, 12, 2), stamp(2026, 9, 15), stamp(2026, 9, 1), stamp(2026, 8, 31),
        stamp(2026, 3, 1)},
       {stamp(2027, 2, 10), stamp(2027, 2, 9), stamp(2027, 1, 3), stamp(2026, 12, 30),
        stamp(2026, 9, 15)}},
      {"never fewer than three: the newest of the old ones make up the number",
       kNow,
       {stamp(2025, 1, 5), stamp(2024, 6, 1), stamp(2023, 2, 2), stamp(2022, 1, 1)},
       {stamp(2025, 1, 5), stamp(2024, 6, 1), stamp(2023, 2, 2)}},
      {"fewer than three in all: none is removed",
       kNow,
       {stamp(2020, 1, 5), stamp(2019, 6, 1)},
       {stamp(2020, 1, 5), stamp(2019, 6, 1)}},
      {"one recent and many old: the two newest old ones make three",
       kNow,
       {stamp(2026, 12, 13), stamp(2025, 3, 3), stamp(2025, 3, 2), stamp(2025, 3, 1)},
       {stamp(2026, 12, 13), stamp(2025, 3, 3), stamp(2025, 3, 2)}},
      {"a backup from a clock that ran ahead is kept",
       kNow,
       {stamp(2027, 5, 1), stamp(2027, 5, 1, 9), stamp(2026, 12, 13)},
       {stamp(2027, 5, 1), stamp(2027, 5, 1, 9), stamp(2026, 12, 13)}},
      {"the order given does not matter",
       kNow,
       {stamp(2026, 12, 7, 10), stamp(2026, 12, 13), stamp(2026, 12, 7, 20), stamp(2026, 12, 12),
        stamp(2026, 12, 11)},
       {stamp(2026, 12, 13), stamp(2026, 12, 12), stamp(2026, 12, 11), stamp(2026, 12, 7, 20)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto thinning = thin_backups(c.backups, c.now);
    EXPECT_THAT(thinning.kept, ElementsAreArray(c.kept));
    EXPECT_EQ(thinning.kept.size() + thinning.removed.size(), c.backups.size());
    for (const auto& removed : thinning.removed) {
      EXPECT_EQ(std::count(c.kept.begin(), c.kept.end(), removed), 0);
    }
  }
}

TEST(BackupThinning, AYearOfDailyBackupsComesDownToAFewDozen) {
  // One backup a day for a year, thinned each day as the program does.
  std::vector<BackupStamp> backups;
  auto day = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
  for (int i = 0; i < 365; ++i, day += std::chrono::days(1)) {
    const std::chrono::year_month_day ymd(day);
    const BackupStamp now{
        int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), 20, 0, 0};
    backups.push_back(now);
    backups = thin_backups(backups, now).kept;
  }
  // Thursday 12-31: the 7 days from 12-25 (12-27 is also the newest of its week); the Sundays
  // 12-20 and 12-13 of the weeks from 12-14 and 12-07; the ends of November back to July.
  EXPECT_EQ(backups.size(), 14u);
  EXPECT_EQ(backups.front(), stamp(2026, 12, 31, 20));
}

}  // namespace
}  // namespace quillet
