/*
 * Checks that read_vtodo turns a calendar object holding one task into a ServerTask, mapping the
 * server's properties to the board's fields in the process's zone, and that it refuses anything
 * else with a short reason. Cases build their text from fixtures with with_line and replace_line,
 * set the zone with ScopedZone, and compare every field with an Expected built from the milk
 * baseline. Further tests check the UID and LAST-MODIFIED, each refusal, and that the library
 * prints nothing and is not left fatal on errors.
 */
#include "sync/vtodo_read.h"
#include "sync/sync_fixtures.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <optional>
#include <string>

namespace quillet::sync {
namespace {

using testing::fixture;
using testing::replace_line;
using testing::ScopedZone;
using testing::with_line;

// Expected values for one read. priority and has_due are compared with the ServerTask's own
// members; the rest are compared with its fields.
struct Expected {
  std::string content;
  bool done = false;
  std::optional<std::string> completed_at;
  bool urgent = false;
  std::optional<int> priority;
  std::optional<std::string> recur;
  bool has_due = false;
  std::optional<std::string> due_date;
  std::optional<std::string> created_at;
};

struct MappingCase {
  const char* name;
  const char* zone;
  std::string text;
  Expected expected;
};

std::string plain() {
  return fixture("plain.ics");
}

Expected named(std::string content) {
  Expected expected;
  expected.content = std::move(content);
  return expected;
}

// Milk's fields, with what a case changes.
Expected milk(void (*change)(Expected&) = nullptr) {
  Expected expected = named("Buy milk");
  // The creation time of plain.ics in Shanghai (UTC+8), i.e. 01:30Z. For the same instant the
  // Berlin cases expect 02:30 and the New York cases expect 20:30 on the day before.
  expected.created_at = "2026-12-01 09:30:00";
  if (change) change(expected);
  return expected;
}

Expected with_due(Expected expected, const char* day) {
  expected.has_due = true;
  expected.due_date = day;
  return expected;
}

// The server's priority is kept as read even when it does not make the task urgent.
Expected with_priority(int priority, bool urgent) {
  Expected expected = milk();
  expected.priority = priority;
  expected.urgent = urgent;
  return expected;
}

Expected with_recur(std::optional<std::string> recur) {
  Expected expected = milk();
  expected.recur = recur;
  return expected;
}

TEST(VtodoRead, MapsTheServersPropertiesToTheBoardsFields) {
  // Each case names its zone, since local due days and creation times depend on it.
  // DUE:20261214T230000Z is 07:00 on the 15th in Shanghai but 18:00 on the 14th in New York. A
  // floating DUE keeps its written day. TZID=Asia/Tokyo 07:00 on the 15th is 22:00Z on the 14th,
  // which is 23:00 in Berlin, so the day is the 14th.
  const MappingCase cases[] = {
      {"plain", "Asia/Shanghai", plain(), milk()},
      {"created in local time", "Europe/Berlin", plain(),
       milk([](Expected& e) { e.created_at = "2026-12-01 02:30:00"; })},
      {"date-only due", "America/New_York", fixture("due_date.ics"),
       with_due(named("Pay rent"), "2026-12-15")},
      {"due with TZID, east", "Asia/Shanghai", fixture("due_tzid.ics"),
       with_due(named("Call the office"), "2026-12-15")},
      {"due with TZID, same zone", "America/New_York", fixture("due_tzid.ics"),
       with_due(named("Call the office"), "2026-12-14")},
      {"due in UTC", "Asia/Shanghai", with_line(plain(), "DUE:20261214T230000Z"),
       with_due(milk(), "2026-12-15")},
      {"due in UTC, west", "America/New_York", with_line(plain(), "DUE:20261214T230000Z"),
       with_due(milk([](Expected& e) { e.created_at = "2026-11-30 20:30:00"; }), "2026-12-14")},
      {"floating due keeps its day", "Asia/Shanghai", with_line(plain(), "DUE:20261214T230000"),
       with_due(milk(), "2026-12-14")},
      {"TZID of a known zone without VTIMEZONE", "Europe/Berlin",
       with_line(plain(), "DUE;TZID=Asia/Tokyo:20261215T070000"),
       with_due(milk([](Expected& e) { e.created_at = "2026-12-01 02:30:00"; }), "2026-12-14")},
      {"unreadable due is kept out", "Asia/Shanghai", with_line(plain(), "DUE:tomorrow"), milk()},
      {"priority 0", "Asia/Shanghai", with_line(plain(), "PRIORITY:0"), with_priority(0, false)},
      {"priority 1", "Asia/Shanghai", with_line(plain(), "PRIORITY:1"), with_priority(1, true)},
      {"priority 3", "Asia/Shanghai", with_line(plain(), "PRIORITY:3"), with_priority(3, true)},
      {"priority 5", "Asia/Shanghai", with_line(plain(), "PRIORITY:5"), with_priority(5, false)},
      {"priority 9", "Asia/Shanghai", with_line(plain(), "PRIORITY:9"), with_priority(9, false)},
      {"completed", "Asia/Shanghai", fixture("done.ics"),
       [] {
         // done.ics carries its own COMPLETED time, which is returned as ISO UTC text with
         // milliseconds.
         Expected e = with_due(named("Water plants"), "2026-12-12");
         e.done = true;
         e.completed_at = "2026-12-12T08:45:00.000Z";
         return e;
       }()},
      {"COMPLETED alone means done", "Asia/Shanghai",
       with_line(plain(), "COMPLETED:20261211T100000Z"), milk([](Expected& e) {
         e.done = true;
         e.completed_at = "2026-12-11T10:00:00.000Z";
       })},
      {"STATUS alone: done when last modified", "Asia/Shanghai",
       replace_line(plain(), "STATUS:", "STATUS:COMPLETED"), milk([](Expected& e) {
         // Without COMPLETED, the completion time is taken from LAST-MODIFIED, here 2026-12-10
         // 08:00Z.
         e.done = true;
         e.completed_at = "2026-12-10T08:00:00.000Z";
       })},
      {"STATUS alone, no LAST-MODIFIED: done when stamped", "Asia/Shanghai",
       with_line(fixture("due_date.ics"), "STATUS:COMPLETED"),
       [] {
         // due_date.ics has no LAST-MODIFIED, so the completion time comes from DTSTAMP instead.
         Expected e = with_due(named("Pay rent"), "2026-12-15");
         e.done = true;
         e.completed_at = "2026-12-10T08:00:00.000Z";
         return e;
       }()},
      {"no SUMMARY", "Asia/Shanghai", replace_line(plain(), "SUMMARY:", ""),
       milk([](Expected& e) { e.content = "无标题"; })},
      {"empty SUMMARY", "Asia/Shanghai", replace_line(plain(), "SUMMARY:", "SUMMARY:"),
       milk([](Expected& e) { e.content = "无标题"; })},
      {"control characters left out", "Asia/Shanghai",
       replace_line(plain(), "SUMMARY:", "SUMMARY:Buy\b milk\x01\x7f"), milk()},
      {"daily", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=DAILY"), with_recur("daily")},
      {"weekdays", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"),
       with_recur("weekday")},
      {"every other day", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=DAILY;INTERVAL=2"),
       with_recur(std::nullopt)},
      {"daily, five times", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=DAILY;COUNT=5"),
       with_recur(std::nullopt)},
      {"two weekdays", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=WEEKLY;BYDAY=MO,TU"),
       with_recur(std::nullopt)},
      {"six days", "Asia/Shanghai", with_line(plain(), "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA"),
       with_recur(std::nullopt)},
      {"first weekday of the month", "Asia/Shanghai",
       with_line(plain(), "RRULE:FREQ=WEEKLY;BYDAY=1MO,TU,WE,TH,FR"), with_recur(std::nullopt)},
      {"another app's item and its override", "Asia/Shanghai", fixture("other_app.ics"),
       [] {
         // The other app lists the weekdays in its RRULE in reverse order, and the rule still
         // reads as weekday. Its PRIORITY 3 counts as urgent and is kept as the raw priority.
         Expected e = with_due(named("Quarterly report for the regional team that is long "
                                     "enough to be folded by the server"),
                               "2026-12-15");
         e.urgent = true;
         e.priority = 3;
         e.recur = "weekday";
         e.created_at = "2026-12-05 18:10:10";
         return e;
       }()},
      {"alarms, categories and a monthly rule", "Asia/Shanghai", fixture("rich.ics"),
       [] {
         // Alarms, categories and a monthly BYMONTHDAY rule leave recur empty. PRIORITY 5 is kept
         // but does not count as urgent.
         Expected e = with_due(named("Steuererklärung abgeben"), "2026-12-18");
         e.priority = 5;
         e.created_at = "2026-12-01 09:30:00";
         return e;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The zone is set for this case only and restored when the loop body ends, before the next
    // case sets its own.
    ScopedZone zone(c.zone);
    const auto read = read_vtodo(c.text);
    ASSERT_TRUE(read.is_ok()) << read.message();
    const ServerTask& task = read.value();
    const Expected& e = c.expected;
    EXPECT_EQ(task.fields.content, e.content);
    EXPECT_EQ(task.fields.done, e.done);
    EXPECT_EQ(task.fields.completed_at, e.completed_at);
    EXPECT_EQ(task.fields.urgent, e.urgent);
    EXPECT_EQ(task.priority, e.priority);
    EXPECT_EQ(task.fields.recur, e.recur);
    EXPECT_EQ(task.has_due, e.has_due);
    EXPECT_EQ(task.fields.due_date, e.due_date);
    EXPECT_EQ(task.fields.created_at, e.created_at);
  }
}

TEST(VtodoRead, GivesTheUidAndLastModifiedInUtc) {
  ScopedZone zone("Asia/Shanghai");
  const auto read = read_vtodo(fixture("plain.ics"));
  ASSERT_TRUE(read.is_ok()) << read.message();
  EXPECT_EQ(read.value().uid, "plain-1");
  ASSERT_TRUE(read.value().last_modified);
  // 1796889600 is 2026-12-10 08:00:00 UTC, the same instant the STATUS-only cases use as their
  // completion time.
  EXPECT_EQ(read.value().last_modified->time_since_epoch().count(), 1796889600);

  // due_date.ics has no LAST-MODIFIED, so the field stays empty even though the file has a
  // DTSTAMP.
  const auto without = read_vtodo(fixture("due_date.ics"));
  ASSERT_TRUE(without.is_ok());
  EXPECT_FALSE(without.value().last_modified);
}

TEST(VtodoRead, RefusesWhatIsNotOneTaskWithAShortReason) {
  const std::string plain = fixture("plain.ics");
  std::string huge = plain;
  // A single DESCRIPTION of kMaxObjectSize bytes is enough to push the whole text over the cap.
  huge.insert(huge.find("END:VTODO"), "DESCRIPTION:" + std::string(kMaxObjectSize, 'x') + "\r\n");
  std::string with_nul = plain;
  with_nul[20] = '\0';
  const std::string override_only =
      with_line(replace_line(plain, "SUMMARY:", "SUMMARY:Moved"), "RECURRENCE-ID:20261211T230000Z");
  // Adds a second VTODO before the closing END:VCALENDAR, giving one calendar that holds two
  // tasks.
  const std::string two_tasks = plain.substr(0, plain.rfind("END:VCALENDAR")) +
                                "BEGIN:VTODO\r\nUID:plain-2\r\nDTSTAMP:20261210T080000Z\r\n"
                                "END:VTODO\r\nEND:VCALENDAR\r\n";
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "不是日历数据"},
      {"mail text", fixture("not_ical.txt"), "不是日历数据"},
      {"event only", fixture("no_vtodo.ics"), "没有待办事项"},
      {"cut in the middle", plain.substr(0, plain.size() / 2), "不完整"},
      {"cut before its last line", plain.substr(0, plain.rfind("END:VCALENDAR")), "不完整"},
      {"over the size cap", huge, "1 MiB"},
      {"invalid UTF-8", replace_line(plain, "SUMMARY:", "SUMMARY:Milch \xC3\x28"), "UTF-8"},
      {"a NUL byte", with_nul, "UTF-8"},
      {"only an override", override_only, "没有待办事项本身"},
      {"two tasks", two_tasks, "多个待办事项"},
      {"two calendars", plain + plain, "多个日历"},
      {"no UID", replace_line(plain, "UID:", ""), "UID"},
      {"a lone carriage return", replace_line(plain, "SUMMARY:", "SUMMARY:Milk\r.0"), "回车"},
      {"an END after the last", plain + "END:VCALENDAR\r\n", "结构"},
      {"an END of another component", replace_line(plain, "END:VTODO", "END:VEVENT"), "结构"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    // Each refusal must carry its reason as a fragment of the message and must print nothing to
    // stderr.
    const auto read = read_vtodo(c.text);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(read.is_ok());
    EXPECT_NE(read.message().find(c.reason), std::string::npos) << read.message();
    EXPECT_EQ(printed, "");
  }
}

// The library's default is to abort on its errors in some builds; the reader turns that off and
// nothing it meets on the way is printed.
TEST(VtodoRead, LeavesLibicalQuietAndNonFatal) {
  // A PRIORITY that is not a number, an RRULE with an unknown FREQ and BYDAY, and a TZID that no
  // zone database knows. None of them may make the read fail.
  const std::string odd = with_line(
      with_line(with_line(fixture("plain.ics"), "PRIORITY:high"), "RRULE:FREQ=SOMETIMES;BYDAY=XX"),
      "DUE;TZID=Nowhere/Atlantis:20261214T230000");
  ::testing::internal::CaptureStderr();
  const auto read = read_vtodo(odd);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read.is_ok()) << read.message();
  // With an unknown TZID, the written wall-clock day, the 14th, is kept.
  EXPECT_EQ(read.value().fields.due_date, "2026-12-14");
  // The broken RRULE gives no recurrence rather than an error.
  EXPECT_FALSE(read.value().fields.recur);
  EXPECT_EQ(printed, "");
  // Checked after the read, so the reader must leave the library's fatal-error switch off.
  EXPECT_EQ(icalerror_get_errors_are_fatal(), 0);
}

}  // namespace
}  // namespace quillet::sync
