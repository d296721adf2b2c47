#include "sync/field_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillet::sync {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

const sys_seconds kEarly{seconds(1797190000)};
const sys_seconds kLate{seconds(1797194700)};

TaskFields base_task() {
  TaskFields task;
  task.content = "Buy milk";
  task.due_date = "2026-12-13";
  task.created_at = "2026-12-01 09:30:00";
  return task;
}

using Change = std::function<void(TaskFields&)>;

const Change kNoChange = [](TaskFields&) {};

struct Conflict {
  TaskField field;
  Side winner;
  WinReason reason;
  std::string losing_value;

  bool operator==(const FieldConflict& other) const {
    return field == other.field && winner == other.winner && reason == other.reason &&
           losing_value == other.losing_value;
  }
};

TEST(FieldMerge, TakesOneSidedChangesAndLetsTheLaterChangeWin) {
  const struct {
    const char* name;
    bool base_done;  // the kept copy was done at 10:00
    Change local;
    Change remote;
    std::optional<sys_seconds> local_changed;
    std::optional<sys_seconds> remote_changed;
    Change expected;  // applied to the base
    std::vector<Conflict> conflicts;
  } cases[] = {
      {"nothing changed", false, kNoChange, kNoChange, kEarly, kLate, kNoChange, {}},
      {"local text only",
       false,
       [](TaskFields& t) { t.content = "Buy oat milk"; },
       kNoChange,
       kEarly,
       kLate,
       [](TaskFields& t) { t.content = "Buy oat milk"; },
       {}},
      {"remote urgency only",
       false,
       kNoChange,
       [](TaskFields& t) { t.urgent = true; },
       kLate,
       kEarly,
       [](TaskFields& t) { t.urgent = true; },
       {}},
      {"different fields on each side",
       false,
       [](TaskFields& t) { t.recur = "daily"; },
       [](TaskFields& t) { t.due_date = "2026-12-20"; },
       kLate,
       kEarly,
       [](TaskFields& t) {
         t.recur = "daily";
         t.due_date = "2026-12-20";
       },
       {}},
      {"same change on both sides",
       false,
       [](TaskFields& t) { t.content = "Milk!"; },
       [](TaskFields& t) { t.content = "Milk!"; },
       kEarly,
       kLate,
       [](TaskFields& t) { t.content = "Milk!"; },
       {}},
      {"both changed, remote later",
       false,
       [](TaskFields& t) { t.content = "local text"; },
       [](TaskFields& t) { t.content = "remote text"; },
       kEarly,
       kLate,
       [](TaskFields& t) { t.content = "remote text"; },
       {{TaskField::content, Side::remote, WinReason::newer, "local text"}}},
      {"both changed, local later",
       false,
       [](TaskFields& t) { t.content = "local text"; },
       [](TaskFields& t) { t.content = "remote text"; },
       kLate,
       kEarly,
       [](TaskFields& t) { t.content = "local text"; },
       {{TaskField::content, Side::local, WinReason::newer, "remote text"}}},
      {"same second",
       false,
       [](TaskFields& t) { t.due_date = "2026-12-14"; },
       [](TaskFields& t) { t.due_date = "2026-12-15"; },
       kLate,
       kLate,
       [](TaskFields& t) { t.due_date = "2026-12-14"; },
       {{TaskField::due_date, Side::local, WinReason::tie, "2026-12-15"}}},
      {"no remote time",
       false,
       [](TaskFields& t) { t.recur = "daily"; },
       [](TaskFields& t) { t.recur = "weekday"; },
       kEarly,
       std::nullopt,
       [](TaskFields& t) { t.recur = "daily"; },
       {{TaskField::recur, Side::local, WinReason::missing_time, "weekday"}}},
      {"no local time",
       false,
       [](TaskFields& t) { t.urgent = true; },
       kNoChange,
       std::nullopt,
       kLate,
       [](TaskFields& t) { t.urgent = true; },
       {}},
      // Done and its time move together: a later completion elsewhere beats a local reopening
      // whole, never leaving an open task with a completion time.
      {"reopened here, completed again there",
       true,
       [](TaskFields& t) {
         t.done = false;
         t.completed_at.reset();
       },
       [](TaskFields& t) {
         t.done = true;
         t.completed_at = "2026-12-13T20:00:00.000Z";
       },
       kEarly,
       kLate,
       [](TaskFields& t) {
         t.done = true;
         t.completed_at = "2026-12-13T20:00:00.000Z";
       },
       {{TaskField::completion, Side::remote, WinReason::newer, "0"}}},
      {"milliseconds the server does not keep are no change",
       true,
       [](TaskFields& t) { t.completed_at = "2026-12-13T10:00:00.456Z"; },
       [](TaskFields& t) {
         t.done = false;
         t.completed_at.reset();
       },
       kLate,
       kEarly,
       [](TaskFields& t) {
         t.done = false;
         t.completed_at.reset();
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskFields base = base_task();
    if (c.base_done) {
      base.done = true;
      base.completed_at = "2026-12-13T10:00:00.000Z";
    }
    MergeInput input{base, base, base, c.local_changed, c.remote_changed};
    c.local(input.local);
    c.remote(input.remote);
    TaskFields expected = base;
    c.expected(expected);

    const MergeResult result = merge_fields(input);
    for (TaskField field : kAllFields) {
      EXPECT_TRUE(same_field(field, result.merged, expected))
          << field_name(field) << ": " << field_text(field, result.merged);
    }
    EXPECT_EQ(result.merged.completed_at, expected.completed_at);
    ASSERT_EQ(result.conflicts.size(), c.conflicts.size());
    for (std::size_t i = 0; i < c.conflicts.size(); ++i) {
      EXPECT_TRUE(c.conflicts[i] == result.conflicts[i])
          << field_name(result.conflicts[i].field) << " lost: " << result.conflicts[i].losing_value;
    }
  }
}

}  // namespace
}  // namespace quillet::sync
