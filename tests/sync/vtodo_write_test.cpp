/*
 * Checks how write_vtodo edits a kept calendar object or builds a new one. Only the properties
 * whose fields changed may be rewritten, every other line must stay byte for byte and in its
 * order, and DTSTAMP and LAST-MODIFIED take kNow. edited() reads a fixture, applies a change to
 * its own fields and writes it back; expect_kept and the unfolded lines then check what stayed and
 * what appeared. Further tests cover priority against urgency, reopening, pinned completion times,
 * due days, durations, rules and their start days, a fresh object, and the refusals.
 */
#include "sync/vtodo_write.h"
#include "sync/content_lines.h"
#include "sync/sync_fixtures.h"
#include "sync/vtodo_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillet::sync {
namespace {

using ::testing::Contains;
using testing::fixture;
using testing::kNow;
using ::testing::Not;
using testing::ScopedZone;
using testing::with_line;

// 2026-12-13 20:45:00 UTC.

std::vector<std::string> unfolded_lines(std::string_view text) {
  // Lines are compared unfolded, so a long folded line still matches its single-line form.
  std::vector<std::string> lines;
  for (const auto& line : split_content_lines(text)) lines.push_back(line.unfolded);
  return lines;
}

// Holds the written text for expect_kept's raw-line comparison, and its unfolded lines for
// matching whole properties.
struct Written {
  std::string text;
  std::vector<std::string> lines;
};

// Edits `kept` with its own fields as `change` leaves them.
Written edited(const std::string& kept, const std::function<void(TaskFields&)>& change,
               bool write_day = false) {
  // The request starts from the kept copy's own read fields, so only what change alters differs
  // from the server's view.
  const auto read = read_vtodo(kept);
  EXPECT_TRUE(read.is_ok()) << read.message();
  VtodoWrite request;
  request.kept = kept;
  request.uid = read.value().uid;
  request.local = read.value().fields;
  request.now = kNow;
  request.write_day = write_day;
  change(request.local);
  const auto written = write_vtodo(request);
  EXPECT_TRUE(written.is_ok()) << written.message();
  // On failure an empty Written is returned, so the caller's checks fail instead of reading a
  // missing value.
  if (!written.is_ok()) return {};
  return {written.value(), unfolded_lines(written.value())};
}

// Every line of `before` not named in `changed` is in `after`, as written and in its order.
void expect_kept(const std::string& before, const std::string& after,
                 const std::set<std::string>& changed) {
  const auto old_lines = split_content_lines(before);
  const auto new_lines = split_content_lines(after);
  // Walks the new lines once: each kept old line must appear after the previous match, so both a
  // lost line and a reordered line fail. Raw lines are compared, so refolding a kept line also
  // counts as a change.
  std::size_t at = 0;
  for (const auto& line : old_lines) {
    if (changed.count(line.name) != 0) continue;
    while (at < new_lines.size() && new_lines[at].raw != line.raw) ++at;
    ASSERT_LT(at, new_lines.size()) << "lost or moved: " << line.raw;
    ++at;
  }
}

// Every edit in these tests writes both stamps at kNow, so every edit lists them as changed.
const std::set<std::string> kStamps = {"DTSTAMP", "LAST-MODIFIED"};

std::set<std::string> stamps_and(std::initializer_list<std::string> names) {
  std::set<std::string> all = kStamps;
  all.insert(names);
  return all;
}

TEST(VtodoWrite, EditsOnlyWhatChangedAndKeepsTheRest) {
  ScopedZone zone("Asia/Shanghai");
  // changed names the properties that may differ; present and absent list unfolded lines that must
  // or must not appear. rich.ics has DTSTART 20261214. Moving the due day to the 20th leaves that
  // start alone, while moving it to the 10th pulls DTSTART back to the 10th.
  const struct {
    const char* name;
    const char* fixture;
    std::function<void(TaskFields&)> change;
    std::set<std::string> changed;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"nothing", "rich.ics", [](TaskFields&) {}, kStamps, {}, {}},
      {"text, its parameters kept",
       "rich.ics",
       [](TaskFields& t) { t.content = "Steuer, endlich; erledigen"; },
       stamps_and({"SUMMARY"}),
       {"SUMMARY;LANGUAGE=de;X-PLANNER-ID=77:Steuer\\, endlich\\; erledigen"},
       {}},
      {"another app's parameters kept",
       "other_app.ics",
       [](TaskFields& t) { t.content = "Q4"; },
       stamps_and({"SUMMARY"}),
       {"SUMMARY;FMTTYPE=text/plain;SCREEN-READER=yes:Q4"},
       {}},
      {"done",
       "rich.ics",
       [](TaskFields& t) {
         t.done = true;
         // The .345 is dropped: COMPLETED is written as 20261213T204012Z, with STATUS and
         // PERCENT-COMPLETE 100 beside it.
         t.completed_at = "2026-12-13T20:40:12.345Z";
       },
       stamps_and({"STATUS", "COMPLETED", "PERCENT-COMPLETE"}),
       {"STATUS:COMPLETED", "COMPLETED:20261213T204012Z", "PERCENT-COMPLETE:100"},
       {}},
      {"urgent over priority 5",
       "rich.ics",
       [](TaskFields& t) { t.urgent = true; },
       stamps_and({"PRIORITY"}),
       {"PRIORITY:1"},
       {"PRIORITY:5"}},
      {"no longer urgent over priority 3",
       "other_app.ics",
       [](TaskFields& t) { t.urgent = false; },
       stamps_and({"PRIORITY"}),
       {"PRIORITY:0"},
       {"PRIORITY:3"}},
      {"a later day",
       "rich.ics",
       [](TaskFields& t) { t.due_date = "2026-12-20"; },
       stamps_and({"DUE"}),
       {"DUE;VALUE=DATE:20261220", "DTSTART;VALUE=DATE:20261214"},
       {}},
      {"a day before the start moves the start",
       "rich.ics",
       [](TaskFields& t) { t.due_date = "2026-12-10"; },
       stamps_and({"DUE", "DTSTART"}),
       {"DUE;VALUE=DATE:20261210", "DTSTART;VALUE=DATE:20261210"},
       {}},
      {"a day replaces a due time",
       "other_app.ics",
       [](TaskFields& t) { t.due_date = "2026-12-16"; },
       stamps_and({"DUE"}),
       {"DUE;VALUE=DATE:20261216"},
       {"DUE:20261214T230000Z"}},
      {"daily replaces another rule",
       "rich.ics",
       [](TaskFields& t) { t.recur = "daily"; },
       stamps_and({"RRULE"}),
       {"RRULE:FREQ=DAILY"},
       {"RRULE:FREQ=MONTHLY;BYMONTHDAY=18"}},
      {"no longer repeating",
       "other_app.ics",
       [](TaskFields& t) { t.recur.reset(); },
       stamps_and({"RRULE"}),
       {},
       {"RRULE:FREQ=WEEKLY;BYDAY=FR,TH,WE,TU,MO"}},
      {"daily instead of weekdays",
       "other_app.ics",
       [](TaskFields& t) { t.recur = "daily"; },
       stamps_and({"RRULE"}),
       {"RRULE:FREQ=DAILY"},
       {"RRULE:FREQ=WEEKLY;BYDAY=FR,TH,WE,TU,MO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = fixture(c.fixture);
    const Written written = edited(kept, c.change);
    expect_kept(kept, written.text, c.changed);
    // kNow, 2026-12-13 20:45:00 UTC, in iCalendar's UTC form.
    EXPECT_THAT(written.lines, Contains("DTSTAMP:20261213T204500Z"));
    EXPECT_THAT(written.lines, Contains("LAST-MODIFIED:20261213T204500Z"));
    for (const auto& line : c.present) EXPECT_THAT(written.lines, Contains(line));
    for (const auto& line : c.absent) EXPECT_THAT(written.lines, Not(Contains(line)));
  }
}

// Urgent is PRIORITY 1 to 4; the server's own value stays wherever it already means the same.
TEST(VtodoWrite, WritesPriorityOnlyWhereUrgencyChanged) {
  ScopedZone zone("Asia/Shanghai");
  const struct {
    const char* server;  // the PRIORITY line, or nothing
    bool urgent;
    const char* expected;  // the PRIORITY line after the write, or nothing
  } cases[] = {
      {nullptr, false, nullptr},           {nullptr, true, "PRIORITY:1"},
      {"PRIORITY:0", true, "PRIORITY:1"},  {"PRIORITY:3", true, "PRIORITY:3"},
      {"PRIORITY:4", true, "PRIORITY:4"},  {"PRIORITY:5", true, "PRIORITY:1"},
      {"PRIORITY:9", false, "PRIORITY:9"}, {"PRIORITY:2", false, "PRIORITY:0"},
      {"PRIORITY:5", false, "PRIORITY:5"},
  };
  // server is the PRIORITY added to plain.ics. PRIORITY:3 already means urgent, so it stays 3.
  // PRIORITY:5 does not, so marking the task urgent writes 1. PRIORITY:2 on a task that is no
  // longer urgent becomes 0. With no PRIORITY and no urgency, no line is added.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server ? c.server : "none") + (c.urgent ? " urgent" : " not"));
    const std::string kept =
        c.server ? with_line(fixture("plain.ics"), c.server) : fixture("plain.ics");
    const Written written = edited(kept, [&](TaskFields& t) { t.urgent = c.urgent; });
    std::vector<std::string> priorities;
    for (const auto& line : written.lines) {
      // Every line starting with PRIORITY is collected, so a second PRIORITY line also fails the
      // single-line check.
      if (line.rfind("PRIORITY", 0) == 0) priorities.push_back(line);
    }
    if (c.expected) {
      EXPECT_EQ(priorities, std::vector<std::string>{c.expected});
    } else {
      EXPECT_TRUE(priorities.empty());
    }
  }
}

TEST(VtodoWrite, ReopeningDropsTheCompletion) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept = fixture("done.ics");
  const Written written = edited(kept, [](TaskFields& t) {
    t.done = false;
    // Both fields are cleared together, as a reopened task has no completion time.
    t.completed_at.reset();
  });
  EXPECT_THAT(written.lines, Contains("STATUS:NEEDS-ACTION"));
  for (const auto& line : written.lines) {
    // rfind(x, 0) == 0 is a prefix test, so no COMPLETED or PERCENT-COMPLETE line may remain.
    EXPECT_NE(line.rfind("COMPLETED", 0), 0u) << line;
    EXPECT_NE(line.rfind("PERCENT-COMPLETE", 0), 0u) << line;
  }
  expect_kept(kept, written.text, stamps_and({"STATUS", "COMPLETED", "PERCENT-COMPLETE"}));
}

// A done item without COMPLETED reads as done when it was last modified (or stamped); this
// write's new stamps must not move that, so the time gets written down.
TEST(VtodoWrite, PinsACompletionTimeReadFromTheStamps) {
  ScopedZone zone("Asia/Shanghai");
  const struct {
    const char* name;
    std::string kept;
    const char* completed;
  } cases[] = {
      {"last modified", testing::replace_line(fixture("plain.ics"), "STATUS:", "STATUS:COMPLETED"),
       "COMPLETED:20261210T080000Z"},
      {"stamped", with_line(fixture("due_date.ics"), "STATUS:COMPLETED"),
       "COMPLETED:20261210T080000Z"},
      {"no time at all",
       with_line(testing::replace_line(fixture("due_date.ics"), "DTSTAMP:", "DTSTAMP:sometime"),
                 "STATUS:COMPLETED"),
       "COMPLETED:20261213T204500Z"},
  };
  // The first two kept copies read as done at 2026-12-10 08:00Z, taken from LAST-MODIFIED or from
  // DTSTAMP. With DTSTAMP made unreadable there is no time at all, so the write pins kNow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(read_vtodo(c.kept).value().fields.done);
    // Only the text is changed, yet a COMPLETED line must still appear next to the untouched
    // STATUS.
    const Written written = edited(c.kept, [](TaskFields& t) { t.content = "Edited"; });
    expect_kept(c.kept, written.text, stamps_and({"SUMMARY", "COMPLETED"}));
    EXPECT_THAT(written.lines, Contains(c.completed));
    EXPECT_THAT(written.lines, Contains("STATUS:COMPLETED"));
  }
}

// The board moves open tasks to today every day; an item without a day keeps having none unless
// the engine asks for the day to go.
TEST(VtodoWrite, GivesADayToAnItemWithoutOneOnlyWhenAsked) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept = fixture("plain.ics");
  const auto today = [](TaskFields& t) { t.due_date = "2026-12-13"; };
  // With write_day false the due day changes locally to today, yet no DUE line is written and
  // nothing but the stamps changes.
  const Written quiet = edited(kept, today, false);
  for (const auto& line : quiet.lines) EXPECT_NE(line.rfind("DUE", 0), 0u) << line;
  expect_kept(kept, quiet.text, kStamps);

  const Written pushed = edited(kept, today, true);
  EXPECT_THAT(pushed.lines, Contains("DUE;VALUE=DATE:20261213"));
}

// A start and a duration give no due day the board reads; once the day is written the duration
// must go, as the two cannot be given together.
TEST(VtodoWrite, ADayReplacesADuration) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept =
      with_line(with_line(fixture("plain.ics"), "DTSTART;VALUE=DATE:20261210"), "DURATION:P2D");
  // DTSTART with DURATION gives no due day, so has_due is false before the edit.
  ASSERT_FALSE(read_vtodo(kept).value().has_due);
  const Written written = edited(
      kept, [](TaskFields& t) { t.due_date = "2026-12-15"; }, true);
  EXPECT_THAT(written.lines, Contains("DUE;VALUE=DATE:20261215"));
  EXPECT_THAT(written.lines, Not(Contains("DURATION:P2D")));
  // DURATION counts as changed because it is dropped when DUE is written.
  expect_kept(kept, written.text, stamps_and({"DUE", "DURATION"}));
}

TEST(VtodoWrite, KeepsADueTimeOnItsOwnDay) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept = fixture("due_tzid.ics");
  // An edit that leaves the day alone keeps the TZID due time exactly as the server wrote it.
  const Written same = edited(kept, [](TaskFields& t) { t.content = "Call"; });
  EXPECT_THAT(same.lines, Contains("DUE;TZID=America/New_York:20261214T210000"));

  // The start (9:00 in New York, 22:00 on the 14th here) would lie after the new day.
  const Written earlier = edited(kept, [](TaskFields& t) { t.due_date = "2026-12-13"; });
  EXPECT_THAT(earlier.lines, Contains("DUE;VALUE=DATE:20261213"));
  EXPECT_THAT(earlier.lines, Contains("DTSTART;VALUE=DATE:20261213"));
  expect_kept(kept, earlier.text, stamps_and({"DUE", "DTSTART"}));
}

TEST(VtodoWrite, ARuleGetsAStartDay) {
  ScopedZone zone("Asia/Shanghai");
  const struct {
    const char* recur;
    const char* rule;
  } cases[] = {{"daily", "RRULE:FREQ=DAILY"},
               {"weekday", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recur);
    // With a due day, the rule's DTSTART takes that day, the 15th in due_date.ics.
    const Written dated =
        edited(fixture("due_date.ics"), [&](TaskFields& t) { t.recur = std::string(c.recur); });
    EXPECT_THAT(dated.lines, Contains(c.rule));
    EXPECT_THAT(dated.lines, Contains("DTSTART;VALUE=DATE:20261215"));

    // Without a due day the start is today in the zone: kNow is 20:45Z on the 13th, which is 04:45
    // on the 14th in Shanghai.
    const Written undated =
        edited(fixture("plain.ics"), [&](TaskFields& t) { t.recur = std::string(c.recur); });
    EXPECT_THAT(undated.lines, Contains("DTSTART;VALUE=DATE:20261214"));  // today here
  }
}

// A rule in another calendar scale is another app's rule: replaced by the board's own when the
// user picks one.
TEST(VtodoWrite, ReplacesARuleOfAnotherCalendarScale) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept =
      with_line(fixture("due_date.ics"), "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=1");
  // The RSCALE rule reads as neither daily nor weekday, so recur starts empty.
  ASSERT_FALSE(read_vtodo(kept).value().fields.recur);
  const Written written = edited(kept, [](TaskFields& t) { t.recur = "daily"; });
  EXPECT_THAT(written.lines, Contains("RRULE:FREQ=DAILY"));
  EXPECT_THAT(written.lines, Not(Contains("RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=1")));
}

TEST(VtodoWrite, BuildsANewCalendarObject) {
  ScopedZone zone("Asia/Shanghai");
  VtodoWrite request;
  request.uid = "new-1@quillet";
  // With no kept copy, PRODID comes from product_id.
  request.product_id = "-//Quill Haus//Quillet 0.1//ZH";
  request.now = kNow;
  request.local.content = "买牛奶";
  request.local.urgent = true;
  request.local.due_date = "2026-12-14";
  request.local.created_at = "2026-12-13 09:00:00";
  const auto written = write_vtodo(request);
  ASSERT_TRUE(written.is_ok()) << written.message();
  const auto lines = unfolded_lines(written.value());
  // The exact lines of a new open task in their order. CREATED at 09:00 in Shanghai is 01:00Z, and
  // both stamps are kNow.
  const std::vector<std::string> expected = {"BEGIN:VCALENDAR",
                                             "VERSION:2.0",
                                             "PRODID:-//Quill Haus//Quillet 0.1//ZH",
                                             "BEGIN:VTODO",
                                             "UID:new-1@quillet",
                                             "STATUS:NEEDS-ACTION",
                                             "SUMMARY:买牛奶",
                                             "PRIORITY:1",
                                             "DUE;VALUE=DATE:20261214",
                                             "CREATED:20261213T010000Z",
                                             "DTSTAMP:20261213T204500Z",
                                             "LAST-MODIFIED:20261213T204500Z",
                                             "END:VTODO",
                                             "END:VCALENDAR"};
  EXPECT_EQ(lines, expected);
  // The text uses CRLF line ends, which unfolded_lines hides.
  EXPECT_NE(written.value().find("\r\n"), std::string::npos);
}

TEST(VtodoWrite, RefusesBadFieldsAndAForeignCopy) {
  ScopedZone zone("Asia/Shanghai");
  const std::string kept = fixture("plain.ics");
  // The library reads this as the item's PRIORITY; an edit could not tell.
  const std::string odd_name = with_line(kept, "PRIORITY\f:3");
  const struct {
    const char* name;
    std::function<void(VtodoWrite&)> spoil;
    const char* reason;
  } cases[] = {
      {"unknown recurrence", [](VtodoWrite& w) { w.local.recur = "monthly"; }, "重复"},
      {"no such day", [](VtodoWrite& w) { w.local.due_date = "2026-02-30"; }, "日期"},
      {"completion time", [](VtodoWrite& w) { w.local.completed_at = "yesterday"; }, "完成时间"},
      {"creation time", [](VtodoWrite& w) { w.local.created_at = "2026-12-13T09:00"; }, "创建时间"},
      {"text", [](VtodoWrite& w) { w.local.content = "Milch \xC3\x28"; }, "内容"},
      {"a control character", [](VtodoWrite& w) { w.local.content = "Milch\b"; }, "内容"},
      {"no UID", [](VtodoWrite& w) { w.uid.clear(); }, "UID"},
      {"another item's copy", [](VtodoWrite& w) { w.uid = "plain-2"; }, "UID"},
      {"an unreadable copy", [](VtodoWrite& w) { w.kept = "BEGIN:VCALENDAR\r\n"; }, "无法读取"},
      {"a name the library reads its own way", [&](VtodoWrite& w) { w.kept = odd_name; },
       "无法安全改写"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VtodoWrite request;
    request.kept = kept;
    request.uid = "plain-1";
    request.local = read_vtodo(kept).value().fields;
    request.now = kNow;
    // Each case starts from a valid edit of plain.ics and spoils one input; the write must fail
    // with a message containing the case's fragment.
    c.spoil(request);
    const auto written = write_vtodo(request);
    ASSERT_FALSE(written.is_ok());
    EXPECT_NE(written.message().find(c.reason), std::string::npos) << written.message();
  }
}

}  // namespace
}  // namespace quillet::sync
