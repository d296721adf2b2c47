#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_stamp.h"
#include "store/migration.h"
#include "store/new_database_file.h"
#include "store/run_migrations.h"
#include "store/sqlite_connection.h"
#include "store/store_fixture.h"

namespace quillet::testing {

// The program's database as its first start leaves it: WAL mode, its migrations applied.
inline std::filesystem::path make_program_database(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  const auto file = data / "todo.db";
  EXPECT_TRUE(create_wal_database(file).is_ok());
  auto connection = Connection::open(file, false);
  EXPECT_TRUE(connection.is_ok()) << connection.message();
  const auto migrated = run_migrations(*connection.value(), builtin_migrations());
  EXPECT_TRUE(migrated.is_ok()) << migrated.message();
  return file;
}

inline void add_tasks(RawDb& db, const std::vector<std::string>& contents, int done = 0) {
  for (const auto& content : contents) {
    db.exec("INSERT INTO tasks (content, done, due_date) VALUES ('" + content + "', " +
            std::to_string(done) + ", '2026-12-13')");
  }
}

// The task texts of a database file, in id order, read without touching anything beside it.
inline std::vector<std::string> task_contents(const std::filesystem::path& file) {
  RawDb db(file);
  return db.rows("SELECT content FROM tasks ORDER BY id");
}

inline BackupStamp stamp(int year, int month, int day, int hour = 12, int minute = 0,
                         int second = 0) {
  return {year, month, day, hour, minute, second};
}

}  // namespace quillet::testing

// What the backup tests share, in one using-directive.
namespace quillet::backup_test {
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::add_tasks;
using testing::make_program_database;
using testing::RawDb;
using testing::read_bytes;
using testing::stamp;
using testing::task_contents;
using testing::TempDir;
using testing::write_bytes;
}  // namespace quillet::backup_test
