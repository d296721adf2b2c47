/*
 * Runs run_migrations on a real file in a temporary folder and inspects the result through a
 * separate RawDb connection. The fixture opens a Connection with create set, so each migrate()
 * call is a fresh load of the same file. schema() lists every sqlite_master object as its type and
 * name joined by a bar, sorted by name. The tests cover a fresh file, a repeat run, tables made
 * without bookkeeping, an upgrade from version 1, tampered bookkeeping rows, a failing migration
 * and an unsorted list with a Down entry.
 */
#include "store/run_migrations.h"

#include <gtest/gtest.h>

#include <regex>

#include "store/sha384.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using testing::RawDb;
using testing::TempDir;

class RunMigrations : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return temp.path() / "todo.db"; }
  Outcome migrate(const std::vector<Migration>& list = builtin_migrations()) {
    // create is true, so a missing file is made rather than reported.
    auto connection = Connection::open(file(), true);
    EXPECT_TRUE(connection.is_ok()) << connection.message();
    return run_migrations(*connection.value(), list);
  }
  std::vector<std::string> schema() {
    return RawDb(file()).rows("SELECT type, name FROM sqlite_master ORDER BY name");
  }

  TempDir temp;
};

TEST_F(RunMigrations, FreshFileGetsTheSchemaAndABookkeepingRowPerMigration) {
  ASSERT_TRUE(migrate().is_ok());
  // Names sort by binary comparison, so the leading underscore of _schema_migrations comes before
  // the lower-case names. The autoindex entries come from UNIQUE or PRIMARY KEY constraints that
  // need an index of their own, and sqlite_sequence comes from an AUTOINCREMENT column.
  EXPECT_EQ(schema(), (std::vector<std::string>{
                          "table|_schema_migrations",
                          "index|idx_sync_items_calendar",
                          "index|idx_sync_items_href",
                          "index|idx_tasks_due_date",
                          "index|idx_tasks_group",
                          "table|settings",
                          "index|sqlite_autoindex__schema_migrations_1",
                          "index|sqlite_autoindex_settings_1",
                          "index|sqlite_autoindex_sync_calendars_1",
                          "index|sqlite_autoindex_sync_calendars_2",
                          "index|sqlite_autoindex_sync_items_1",
                          "index|sqlite_autoindex_task_groups_1",
                          "table|sqlite_sequence",
                          "table|sync_calendars",
                          "table|sync_items",
                          "table|sync_log",
                          "table|task_groups",
                          "table|tasks",
                      }));
  RawDb db(file());
  const auto rows = db.rows(
      "SELECT version, description, success, length(checksum), execution_time > 0, "
      "installed_on FROM _schema_migrations ORDER BY version");
  // One bookkeeping row for each migration in the built-in list.
  ASSERT_EQ(rows.size(), 2u);
  // A 48-byte checksum is the size of a SHA-384 digest, and execution_time above zero reads as 1.
  // The timestamp of version 2 is left open.
  EXPECT_TRUE(
      std::regex_match(rows[1], std::regex(R"(2\|create_sync_calendars_items_log\|1\|48\|1\|.*)")))
      << rows[1];
  EXPECT_TRUE(std::regex_match(
      rows[0],
      std::regex(
          R"(1\|create_task_groups_tasks_settings\|1\|48\|1\|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << rows[0];
  // SQLite's hex() writes upper case, so this is the same digest the migration test pins for
  // kMigration1Sql.
  EXPECT_EQ(db.value("SELECT hex(checksum) FROM _schema_migrations WHERE version = 1"),
            "CE883BD5F2DE64A44409EB2B80720A99EFB329F5B1E6BA48D0F079BDE66EB91F5ECC5F9E8B45BF34CA5812"
            "954ABB979A");
}

TEST_F(RunMigrations, SecondRunChangesNothing) {
  ASSERT_TRUE(migrate().is_ok());
  // A user row inserted between the runs must survive the second run.
  RawDb(file()).exec("INSERT INTO task_groups (name) VALUES ('g')");
  const auto before = RawDb(file()).rows("SELECT * FROM _schema_migrations");
  const auto schema_before = schema();
  ASSERT_TRUE(migrate().is_ok());
  EXPECT_EQ(RawDb(file()).rows("SELECT * FROM _schema_migrations"), before);
  EXPECT_EQ(schema(), schema_before);
  EXPECT_EQ(RawDb(file()).value("SELECT name FROM task_groups"), "g");
}

TEST_F(RunMigrations, TablesWithoutBookkeepingAreKeptAndRecorded) {
  {
    RawDb db(file());
    // The first migration's tables are made directly, so the file has them but has no
    // _schema_migrations table.
    db.exec(std::string(kMigration1Sql));
    db.exec("INSERT INTO settings VALUES ('pin_mode', 'top')");
  }
  ASSERT_TRUE(migrate().is_ok());
  RawDb db(file());
  EXPECT_EQ(db.value("SELECT value FROM settings"), "top");
  // Both versions are recorded afterwards, and the setting written before the run is kept.
  EXPECT_EQ(db.value("SELECT group_concat(version) FROM _schema_migrations"), "1,2");
}

TEST_F(RunMigrations, AFileOfTheFirstReleaseKeepsEverythingAndGainsTheSyncTables) {
  const auto full = builtin_migrations();
  // Only the first migration is applied, standing for a file written by the first release.
  ASSERT_TRUE(migrate({full.front()}).is_ok());
  {
    RawDb db(file());
    db.exec(
        "INSERT INTO task_groups (name, color) VALUES ('工作', '#e8590c');"
        "INSERT INTO tasks (content, urgent, group_id, due_date) VALUES ('写周报', 1, 1, "
        "'2026-12-13');"
        "INSERT INTO settings VALUES ('pin_mode', 'top')");
  }
  // A joined snapshot of the first release's three tables, taken before and after the upgrade and
  // compared.
  const auto dump = [&] {
    return RawDb(file()).rows(
        "SELECT g.name, g.color, t.content, t.urgent, t.due_date, s.value FROM tasks t "
        "JOIN task_groups g ON g.id = t.group_id, settings s");
  };
  const auto before = dump();
  ASSERT_TRUE(migrate().is_ok());
  EXPECT_EQ(dump(), before);
  RawDb db(file());
  EXPECT_EQ(db.value("SELECT group_concat(version) FROM _schema_migrations"), "1,2");
  // Version 2's table now exists and starts empty.
  EXPECT_EQ(db.value("SELECT count(*) FROM sync_items"), "0");
}

TEST_F(RunMigrations, RecordsThatDisagreeLeaveTheFileUntouched) {
  struct Case {
    const char* tamper;
    const char* error;
  };
  const Case cases[] = {
      {"UPDATE _schema_migrations SET checksum = x'00' WHERE version = 1",
       "migration 1 was previously applied but has been modified"},
      {"UPDATE _schema_migrations SET checksum = x'00' WHERE version = 2",
       "migration 2 was previously applied but has been modified"},
      {"INSERT INTO _schema_migrations VALUES (3, 'later', CURRENT_TIMESTAMP, 1, x'00', 5)",
       "migration 3 was previously applied but is missing in the resolved migrations"},
      {"UPDATE _schema_migrations SET success = 0 WHERE version = 1",
       "migration 1 is partially applied; fix and remove row from `_schema_migrations` table"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new file, migrated once and then altered by one tampering statement.
    std::filesystem::remove(file());
    ASSERT_TRUE(migrate().is_ok());
    RawDb(file()).exec(c.tamper);
    // Read after the tampering and before the failing run; that run must leave these bytes exactly
    // as they are.
    const std::string bytes = testing::read_bytes(file());
    const auto result = migrate();
    ASSERT_FALSE(result.is_ok()) << c.tamper;
    EXPECT_EQ(result.message(), c.error);
    EXPECT_EQ(testing::read_bytes(file()), bytes) << c.tamper;
  }
}

TEST_F(RunMigrations, FailingMigrationRollsBackEverything) {
  const std::vector<Migration> list{
      {1, "first", MigrationKind::Up, "CREATE TABLE a (x); CREATE TABLE a (y);"}};
  // The second CREATE TABLE a fails after the first one has succeeded inside the same migration.
  const auto result = migrate(list);
  ASSERT_FALSE(result.is_ok());
  EXPECT_EQ(result.message(),
            "while executing migration 1: error returned from database: (code: 1) table a already "
            "exists");
  RawDb db(file());
  // Neither the table made by the first statement nor a bookkeeping row remains.
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'a'"), "0");
  EXPECT_EQ(db.value("SELECT count(*) FROM _schema_migrations"), "0");
}

TEST_F(RunMigrations, AppliesUpMigrationsInVersionOrderAndIgnoresDown) {
  // Version 2 writes to a table that only version 1 creates, so the run succeeds only if the list
  // is sorted by version first. The Down entry would drop that table if it ran.
  const std::vector<Migration> list{
      {2, "second", MigrationKind::Up, "INSERT INTO log VALUES ('two');"},
      {3, "undo", MigrationKind::Down, "DROP TABLE log;"},
      {1, "first", MigrationKind::Up, "CREATE TABLE log (x); INSERT INTO log VALUES ('one');"},
  };
  ASSERT_TRUE(migrate(list).is_ok());
  RawDb db(file());
  EXPECT_EQ(db.rows("SELECT x FROM log"), (std::vector<std::string>{"one", "two"}));
  // Only the two Up versions are recorded.
  EXPECT_EQ(db.rows("SELECT version FROM _schema_migrations"),
            (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace quillet
