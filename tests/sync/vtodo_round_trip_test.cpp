/*
 * Checks that each TaskFields value written by write_vtodo, either as a new object or over each
 * kept fixture, reads back through read_vtodo as the same fields. The read must also give the
 * requested UID and a LAST-MODIFIED equal to the write time. Cases come from task(), which gives
 * every case the same due day and creation time unless its change alters them.
 */
#include "sync/sync_fixtures.h"
#include "sync/vtodo_read.h"
#include "sync/vtodo_write.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::sync {
namespace {

using testing::fixture;
using testing::kNow;
using testing::ScopedZone;

TaskFields task(std::string content, void (*change)(TaskFields&) = nullptr) {
  TaskFields fields;
  fields.content = std::move(content);
  fields.due_date = "2026-12-13";
  fields.created_at = "2026-12-13 09:15:30";
  if (change) change(fields);
  return fields;
}

// Compares every field in kAllFields with same_field, and on a mismatch names the field and shows
// both texts.
void expect_same(const TaskFields& read, const TaskFields& wrote) {
  for (TaskField field : kAllFields) {
    EXPECT_TRUE(same_field(field, read, wrote))
        << field_name(field) << ": read " << field_text(field, read) << ", wrote "
        << field_text(field, wrote);
  }
}

// What is written, new or over each kind of kept copy, reads back as the same fields; Berlin,
// so that a creation time in summer crosses a change of offset.
TEST(VtodoRoundTrip, WrittenFieldsReadBackTheSame) {
  ScopedZone zone("Europe/Berlin");
  const TaskFields cases[] = {
      task("买牛奶"),
      task("Milch, Eier; Brot\nund ein Backslash \\ dazu,\tmit Tab"),
      task("很长的任务内容，" + std::string(40, 'x') + "，用来检查折行不会把一个汉字切成两半。"),
      task("urgent", [](TaskFields& t) { t.urgent = true; }),
      task("done",
           [](TaskFields& t) {
             t.done = true;
             t.completed_at = "2026-12-13T20:40:12.000Z";
           }),
      task("done, milliseconds dropped",
           [](TaskFields& t) {
             t.done = true;
             // COMPLETED is written in whole seconds, so this case passes only if same_field
             // counts .987 and .000 of the same second as equal.
             t.completed_at = "2026-12-13T20:40:12.987Z";
           }),
      task("daily", [](TaskFields& t) { t.recur = "daily"; }),
      task("weekday", [](TaskFields& t) { t.recur = "weekday"; }),
      task("summer", [](TaskFields& t) { t.created_at = "2026-07-01 23:30:00"; }),
      task("leap day", [](TaskFields& t) { t.due_date = "2028-02-29"; }),
      task("无标题"),
  };
  const char* kept_copies[] = {nullptr,         "plain.ics", "rich.ics",
                               "other_app.ics", "done.ics",  "due_tzid.ics"};
  for (const char* kept_name : kept_copies) {
    const std::string kept = kept_name ? fixture(kept_name) : std::string();
    for (const auto& local : cases) {
      SCOPED_TRACE(std::string(kept_name ? kept_name : "new") + ": " + local.content);
      VtodoWrite request;
      if (kept_name) {
        request.kept = kept;
        // Over a kept copy the UID must be the copy's own, because write_vtodo refuses another
        // item's UID.
        request.uid = read_vtodo(kept).value().uid;
      } else {
        request.uid = "round-trip@quillet";
        request.product_id = "-//Quill Haus//Quillet//ZH";
      }
      request.local = local;
      request.now = kNow;
      // Asks for the due day to be written even where the kept copy had none, so due_date survives
      // the round trip.
      request.write_day = true;
      const auto written = write_vtodo(request);
      ASSERT_TRUE(written.is_ok()) << written.message();
      const auto read = read_vtodo(written.value());
      ASSERT_TRUE(read.is_ok()) << read.message();
      EXPECT_EQ(read.value().uid, request.uid);
      expect_same(read.value().fields, local);
      ASSERT_TRUE(read.value().last_modified);
      EXPECT_EQ(*read.value().last_modified, kNow);
    }
  }
}

}  // namespace
}  // namespace quillet::sync
