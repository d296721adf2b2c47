/*
 * Checks the naming of backup files from a local time stamp: names read back to the same stamp,
 * strict rejection of any other name, and conversion of a system time to local time under the TZ
 * variable.
 */
#include "backup/backup_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "backup_fixture.h"

namespace quillet {
namespace {

using namespace backup_test;

// Round trips include a leap day and the last second of a day, which tests zero padding and the
// calendar check.
TEST(BackupStamp, NamesCarryTheLocalTimeAndReadBack) {
  const BackupStamp cases[] = {stamp(2026, 12, 13, 9, 5, 7), stamp(2024, 2, 29, 0, 0, 0),
                               stamp(2026, 1, 1, 23, 59, 59)};
  for (const auto& s : cases) {
    const auto name = backup_file_name(s);
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_backup_file_name(name), s);
  }
  EXPECT_EQ(backup_file_name(stamp(2026, 12, 13, 9, 5, 7)), "todo-20261213-090507.db");
  EXPECT_EQ(shown_stamp(stamp(2026, 12, 13, 9, 5, 7)), "2026-12-13 09:05:07");
}

TEST(BackupStamp, OtherNamesAreNotBackups) {
  for (const char* name :
       {"todo.db", "todo-20261213-090507.db-wal", "todo-20261213-090507.db.tmp",
        ".partial-1-todo-20261213-090507.db", "todo-2026121-090507.db", "todo-20261213090507.db",
        "todo-20261313-090507.db", "todo-20260230-090507.db", "todo-20261213-240000.db",
        "todo-20261213-096000.db", "todo-2026121a-090507.db", "TODO-20261213-090507.db",
        "todo-20261213-090507.DB", "todo.db.before-restore-20261213-090507"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_backup_file_name(name).has_value());
  }
}

TEST(BackupStamp, LocalTimeFollowsTheTimeZone) {
  // 2026-12-13 23:30 UTC is already the 14th in Shanghai.
  const auto when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 13) +
                    std::chrono::hours(23) + std::chrono::minutes(30);
  // TZ is saved and restored, or unset if it was absent, so later tests in the process keep the
  // original zone. tzset makes the C library reread it after each change.
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  // A POSIX rule: no time-zone database needed.
  setenv("TZ", "CST-8", 1);
  tzset();
  const auto local = local_stamp(when);
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // The POSIX sign is inverted, so CST-8 is eight hours ahead of UTC: 23:30 on the 13th plus eight
  // hours gives 07:30 on the 14th.
  EXPECT_EQ(local, stamp(2026, 12, 14, 7, 30, 0));
}

}  // namespace
}  // namespace quillet
