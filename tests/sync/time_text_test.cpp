/*
 * Checks the text forms of times that the sync code reads and writes: UTC instants as ISO text
 * with milliseconds, local date-times and dates in the process's zone, and plain calendar dates.
 * Each case either parses and prints the same instant both ways or expects malformed text to give
 * an empty result.
 */
#include "sync/time_text.h"
#include "sync/sync_fixtures.h"

#include <gtest/gtest.h>

namespace quillet::sync {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;
using testing::ScopedZone;

TEST(TimeText, ReadsAndWritesThePagesCompletionTime) {
  const sys_seconds at{seconds(1797194700)};
  EXPECT_EQ(iso_utc_text(at), "2026-12-13T20:45:00.000Z");
  EXPECT_EQ(parse_iso_utc("2026-12-13T20:45:00.000Z"), at);
  // A fraction is accepted but dropped, so .999 still lands on the same whole second.
  EXPECT_EQ(parse_iso_utc("2026-12-13T20:45:00.999Z"), at);
  EXPECT_EQ(parse_iso_utc("2026-12-13T20:45:00Z"), at);
  // Refused: nothing, a bare date, no Z, an offset in place of Z, month 13, hour 24 and a
  // one-digit fraction.
  for (const char* bad :
       {"", "2026-12-13", "2026-12-13T20:45:00.000", "2026-12-13T20:45:00+01:00",
        "2026-13-13T20:45:00Z", "2026-12-13T24:00:00Z", "2026-12-13T20:45:00.0Z"}) {
    EXPECT_FALSE(parse_iso_utc(bad)) << bad;
  }
}

// Both sides of a change of offset, in a zone that has them.
TEST(TimeText, ConvertsLocalTimeInTheProcesssZone) {
  ScopedZone zone("Europe/Berlin");
  const struct {
    const char* local;
    const char* utc;
  } cases[] = {
      {"2026-12-13 21:45:00", "2026-12-13T20:45:00.000Z"},
      {"2026-07-01 12:00:00", "2026-07-01T10:00:00.000Z"},
      {"2026-03-29 01:59:59", "2026-03-29T00:59:59.000Z"},
      {"2026-03-29 03:00:00", "2026-03-29T01:00:00.000Z"},
  };
  // Berlin is UTC+1 in December and UTC+2 in July. On 2026-03-29 its clocks jump from 02:00 to
  // 03:00, so 01:59:59 and 03:00:00 local are one second apart in UTC (00:59:59Z and 01:00:00Z).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    const auto at = parse_local_time(c.local);
    ASSERT_TRUE(at);
    EXPECT_EQ(iso_utc_text(*at), c.utc);
    EXPECT_EQ(local_time_text(*at), c.local);
  }
  // 23:30Z is 00:30 on the next day in Berlin, so the local date is the 14th.
  EXPECT_EQ(local_date_text(*parse_iso_utc("2026-12-13T23:30:00Z")), "2026-12-14");
  EXPECT_FALSE(parse_local_time("2026-12-13T21:45:00"));
  EXPECT_FALSE(parse_local_time("2026-12-13 21:45"));
}

TEST(TimeText, ChecksDays) {
  // 2028 is a leap year and 2026 is not, so only the first February 29 is a day.
  EXPECT_TRUE(parse_date("2028-02-29"));
  for (const char* bad : {"2026-02-29", "2026-02-30", "2026-00-10", "2026-1-10", "20261210", ""}) {
    EXPECT_FALSE(parse_date(bad)) << bad;
  }
  EXPECT_EQ(date_text(*parse_date("2026-01-05")), "2026-01-05");
}

}  // namespace
}  // namespace quillet::sync
