#include "store/connection_guard.h"

#include <gtest/gtest.h>

#include "store/migration.h"
#include "store/run_migrations.h"
#include "store/sqlite_connection.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using testing::RawDb;
using testing::TempDir;

class Guard : public ::testing::Test {
 protected:
  // WAL is set through a raw handle before any Connection opens, since guarded connections refuse
  // switching to DELETE or OFF and a later check reads "wal" from the file.
  void SetUp() override {
    RawDb(file()).exec("PRAGMA journal_mode = WAL");
    auto first = Connection::open(file(), false);
    ASSERT_TRUE(first.is_ok()) << first.message();
    ASSERT_TRUE(run_migrations(*first.value(), builtin_migrations()).is_ok());
    auto opened = Connection::open(file(), false);
    ASSERT_TRUE(opened.is_ok()) << opened.message();
    connection = std::move(opened.value());
  }
  std::filesystem::path file() const { return temp.path() / "todo.db"; }
  std::string run(const std::string& sql) {
    auto outcome = connection->exec(sql);
    return outcome.is_ok() ? "ok" : outcome.message();
  }
  // A new value of -1 leaves the switch unchanged and only writes its state into value, 1 for on
  // or 0 for off; the starting -1 remains if the call fails.
  int config(int option) {
    int value = -1;
    EXPECT_EQ(sqlite3_db_config(connection->handle(), option, -1, &value), SQLITE_OK);
    return value;
  }

  TempDir temp;
  std::unique_ptr<Connection> connection;
};

TEST_F(Guard, EveryConnectionStartsDefensive) {
  EXPECT_EQ(config(SQLITE_DBCONFIG_DEFENSIVE), 1);
  EXPECT_EQ(config(SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER), 0);
  EXPECT_EQ(config(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);
  // A -1 argument only reads the limit; 0 means no database can be attached.
  EXPECT_EQ(sqlite3_limit(connection->handle(), SQLITE_LIMIT_ATTACHED, -1), 0);
}

TEST_F(Guard, WhatThePageNeverNeedsIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      // Memory addresses in and out.
      {"SELECT fts3_tokenizer('simple')",
       "error returned from database: (code: 1) not authorized to use function: fts3_tokenizer"},
      {"SELECT fts3_tokenizer('simple', x'4141414141414141')",
       "error returned from database: (code: 1) not authorized to use function: fts3_tokenizer"},
      {"SELECT load_extension('libm.so.6')",
       "error returned from database: (code: 1) not authorized to use function: load_extension"},
      // Settings that trade the file's safety.
      {"PRAGMA journal_mode = DELETE", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA main.journal_mode = OFF", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA locking_mode = EXCLUSIVE",
       "error returned from database: (code: 23) not authorized"},
      {"PRAGMA writable_schema = ON", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA foreign_keys = OFF", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA synchronous = OFF", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA schema_version = 99", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA query_only = ON", "error returned from database: (code: 23) not authorized"},
      {"PRAGMA temp_store_directory = '/tmp'",
       "error returned from database: (code: 23) not authorized"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(run(sql), expected) << sql;
  // Nothing of that took hold.
  EXPECT_EQ(RawDb(file()).value("PRAGMA journal_mode"), "wal");
  auto fk = connection->prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.is_ok());
  ASSERT_EQ(sqlite3_step(fk.value().get()), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(fk.value().get(), 0), 1);
  EXPECT_EQ(run("PRAGMA writable_schema"), "ok");
  // No group 42 exists, so this fails only if foreign keys are still enforced after the refused
  // OFF.
  EXPECT_EQ(run("INSERT INTO tasks (content, due_date, group_id) VALUES ('a', 'd', 42)"),
            "error returned from database: (code: 787) FOREIGN KEY constraint failed");
}

TEST_F(Guard, ReadingSettingsAndTheHostsOwnSettingsStayAllowed) {
  // Writes here only repeat values the host already uses.
  const char* allowed[] = {
      "PRAGMA journal_mode",
      "PRAGMA journal_mode = WAL",
      "PRAGMA main.journal_mode = wal",
      "PRAGMA foreign_keys",
      "PRAGMA foreign_keys = ON",
      "PRAGMA table_info(tasks)",
      "PRAGMA integrity_check",
      "SELECT * FROM pragma_table_info('tasks')",
      "SELECT * FROM pragma_journal_mode",
      "BEGIN; SAVEPOINT s; RELEASE s; COMMIT",
      "CREATE VIRTUAL TABLE words USING fts3(x)",
      "INSERT INTO words VALUES ('two words')",
  };
  for (const char* sql : allowed) EXPECT_EQ(run(sql), "ok") << sql;
}

TEST(GuardAuthorizer, VacuumIntoReachesItAsAnAttach) {
  // Only the authorizer, with SQLite's default limit on attached databases: VACUUM INTO attaches
  // its target file on the way, and that ATTACH is what gets refused.
  TempDir temp;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((temp.path() / "a.db").c_str(), &db), SQLITE_OK);
  // The limit must be above zero, or ATTACH would fail on the limit rather than on the authorizer.
  ASSERT_GT(sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1), 0);
  sqlite3_set_authorizer(db, &authorize_statement, nullptr);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto copy = temp.path() / "copy.db";
  const std::string vacuum = "VACUUM INTO '" + copy.string() + "'";
  // The absent copy shows nothing was written before the refusal.
  EXPECT_EQ(sqlite3_exec(db, vacuum.c_str(), nullptr, nullptr, nullptr), SQLITE_AUTH);
  EXPECT_FALSE(std::filesystem::exists(copy));
  // Plain VACUUM compacts through an attached scratch database: refused the same way.
  EXPECT_EQ(sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr), SQLITE_AUTH);
  sqlite3_close(db);
}

}  // namespace
}  // namespace quillet
