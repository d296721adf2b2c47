#include "sync/local_changes.h"

#include <gtest/gtest.h>

#include "store/migration.h"
#include "store/run_migrations.h"
#include "store/store_fixture.h"

namespace quillet::sync {
namespace {

using quillet::testing::RawDb;
using quillet::testing::TempDir;

// The program's file with three tasks; 1 and 2 have been on the server, 3 never has.
class LocalChangesTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // A new file, as the fixture describes it.
  void start() {
    connection_.reset();
    temp_ = std::make_unique<TempDir>();
    auto opened = Connection::open(temp_->path() / "todo.db", true);
    ASSERT_TRUE(opened.is_ok()) << opened.message();
    connection_ = std::move(opened.value());
    ASSERT_TRUE(run_migrations(*connection_, builtin_migrations()).is_ok());
    db().exec(
        "INSERT INTO task_groups (id, name) VALUES (1, '工作');"
        "INSERT INTO tasks (id, content, urgent, group_id, due_date) VALUES "
        "(1, '写周报', 1, 1, '2026-12-13'), (2, '买牛奶', 0, NULL, '2026-12-13'),"
        "(3, '新任务', 0, NULL, '2026-12-13')");
    for (std::int64_t id : {1, 2}) {
      ASSERT_TRUE(record_in_step(*connection_, in_step_of(id)).is_ok());
    }
  }

  RawDb db() { return RawDb(temp_->path() / "todo.db"); }

  // Task `id` as the server holds it now: its fields as they stand in the file.
  InStep in_step_of(std::int64_t id) {
    auto changes = read_local_changes(*connection_);
    EXPECT_TRUE(changes.is_ok()) << changes.message();
    InStep item;
    item.task_id = id;
    item.uid = "uid-" + std::to_string(id);
    item.href = "/cal/" + std::to_string(id) + ".ics";
    item.etag = "\"e" + std::to_string(id) + "\"";
    item.server_copy = "BEGIN:VCALENDAR...";
    const auto now = [&]() -> LocalTask {
      for (const auto& task : changes.value().added) {
        if (task.id == id) return task;
      }
      for (const auto& task : changes.value().changed) {
        if (task.now.id == id) return task.now;
      }
      ADD_FAILURE() << "task " << id << " shows no change";
      return {};
    }();
    item.group_id = now.group_id;
    item.fields = now.fields;
    return item;
  }

  std::vector<std::int64_t> added() {
    const auto changes = read_local_changes(*connection_).value();
    std::vector<std::int64_t> ids;
    for (const auto& task : changes.added) ids.push_back(task.id);
    return ids;
  }
  std::vector<std::int64_t> changed() {
    const auto changes = read_local_changes(*connection_).value();
    std::vector<std::int64_t> ids;
    for (const auto& task : changes.changed) ids.push_back(task.now.id);
    return ids;
  }

  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<Connection> connection_;
};

TEST_F(LocalChangesTest, OnlyTheTaskTheServerNeverHadIsNew) {
  const auto changes = read_local_changes(*connection_);
  ASSERT_TRUE(changes.is_ok()) << changes.message();
  ASSERT_EQ(changes.value().added.size(), 1u);
  const auto& fresh = changes.value().added[0];
  EXPECT_EQ(fresh.id, 3);
  EXPECT_EQ(fresh.fields.content, "新任务");
  EXPECT_EQ(fresh.fields.due_date, "2026-12-13");
  EXPECT_TRUE(fresh.fields.created_at.has_value());
  EXPECT_TRUE(changes.value().changed.empty());
  EXPECT_TRUE(changes.value().deleted.empty());
}

TEST_F(LocalChangesTest, EveryKindOfEditTheBoardMakesIsAChange) {
  // The page's own statements, as it runs them.
  const struct {
    const char* edit;
    const char* what;
  } cases[] = {
      {"UPDATE tasks SET content = '写月报' WHERE id = 1", "text"},
      {"UPDATE tasks SET done = 1, completed_at = '2026-12-13T20:45:00.000Z' WHERE id = 1",
       "completed"},
      {"UPDATE tasks SET urgent = 0 WHERE id = 1", "unmarked"},
      {"UPDATE tasks SET recur = 'weekday' WHERE id = 1", "recurrence"},
      {"UPDATE tasks SET due_date = '2026-12-14' WHERE id = 1", "day"},
      // The program's connections enforce foreign keys: the group's tasks lose their group.
      {"PRAGMA foreign_keys = ON; DELETE FROM task_groups WHERE id = 1",
       "group deleted, task ungrouped"},
      {"UPDATE tasks SET group_id = NULL WHERE id = 1", "moved out of its group"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    db().exec(c.edit);
    ASSERT_EQ(changed(), std::vector<std::int64_t>{1});
    const auto change = read_local_changes(*connection_).value().changed[0];
    EXPECT_EQ(change.uid, "uid-1");
    EXPECT_EQ(change.href, "/cal/1.ics");
    EXPECT_EQ(change.etag, "\"e1\"");
    EXPECT_EQ(change.in_step.fields.content, "写周报");
    EXPECT_TRUE(change.in_step.fields.urgent);
    EXPECT_EQ(change.in_step.group_id, 1);
    // Once the server holds it, the edit is no change any more.
    ASSERT_TRUE(record_in_step(*connection_, in_step_of(1)).is_ok());
    EXPECT_TRUE(changed().empty());
  }
}

TEST_F(LocalChangesTest, WritingTheSameValuesAgainIsNoChange) {
  // A write that changes nothing the server keeps (the time stamp the page sets) is not pushed.
  db().exec("UPDATE tasks SET content = '写周报', updated_at = '2030-01-01 00:00:00' WHERE id = 1");
  EXPECT_TRUE(changed().empty());
}

TEST_F(LocalChangesTest, ADeletedTaskIsListedUntilTheServerHasForgottenItToo) {
  db().exec("DELETE FROM tasks WHERE id IN (2, 3)");
  auto changes = read_local_changes(*connection_).value();
  // Task 3 never reached the server: nothing to delete there.
  ASSERT_EQ(changes.deleted.size(), 1u);
  EXPECT_EQ(changes.deleted[0].task_id, 2);
  EXPECT_EQ(changes.deleted[0].uid, "uid-2");
  EXPECT_EQ(changes.deleted[0].href, "/cal/2.ics");
  EXPECT_EQ(changes.deleted[0].etag, "\"e2\"");
  EXPECT_TRUE(added().empty());
  ASSERT_TRUE(forget_item(*connection_, 2).is_ok());
  EXPECT_TRUE(read_local_changes(*connection_).value().deleted.empty());
}

TEST_F(LocalChangesTest, AnUndoneDeleteBringsBackTheSameItem) {
  // The board's undo puts the row back with its id, so the task keeps its UID and nothing is
  // deleted on the server or created twice.
  db().exec(
      "DELETE FROM tasks WHERE id = 2;"
      "INSERT INTO tasks (id, content, done, urgent, progress, recur, group_id, due_date) "
      "VALUES (2, '买牛奶', 0, 0, 0, NULL, NULL, '2026-12-13')");
  const auto changes = read_local_changes(*connection_).value();
  EXPECT_TRUE(changes.deleted.empty());
  EXPECT_TRUE(changes.changed.empty());
  EXPECT_EQ(added(), std::vector<std::int64_t>{3});
}

}  // namespace
}  // namespace quillet::sync
