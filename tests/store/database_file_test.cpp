#include "store/database_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/fake_user_dirs.h"
#include "store/faulty_vfs.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using testing::FakeUserDirs;
using testing::RawDb;
using testing::TempDir;

class DatabaseFile : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return temp.path() / "com.quillhaus.app"; }
  Result<std::shared_ptr<ConnectionPool>> connect(const std::string& connection, bool create) {
    return connect_database(connection, create, DataFolder(dirs, "com.quillhaus.app"));
  }

  TempDir temp;
  FakeUserDirs dirs{temp.path()};
};

TEST_F(DatabaseFile, FirstConnectCreatesFolderAndFileInWalMode) {
  auto pool = connect("sqlite:todo.db", true);
  ASSERT_TRUE(pool.is_ok()) << pool.message();
  ASSERT_TRUE(std::filesystem::is_regular_file(folder() / "todo.db"));
  EXPECT_EQ(RawDb(folder() / "todo.db").value("PRAGMA journal_mode"), "wal");
}

TEST_F(DatabaseFile, EveryPooledConnectionEnforcesForeignKeysAndWaitsFiveSeconds) {
  auto pool = connect("sqlite:todo.db", true);
  ASSERT_TRUE(pool.is_ok()) << pool.message();
  // Two at once: the first one the pool opened and one it opens on demand.
  auto a = pool.value()->acquire();
  auto b = pool.value()->acquire();
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  for (auto* lease : {&a.value(), &b.value()}) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2((*lease)->handle(), "PRAGMA foreign_keys", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
    EXPECT_EQ(sqlite3_busy_timeout((*lease)->handle(), 5000), SQLITE_OK);
  }
}

TEST_F(DatabaseFile, ConnectionStringErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"todo.db", "invalid connection url: todo.db"},
      {"sqlite3:todo.db", "invalid connection url: sqlite3:todo.db"},
      {"SQLITE:todo.db", "invalid connection url: SQLITE:todo.db"},
      // Only a file of the data folder: no other place on disk.
      {"sqlite:/tmp/todo.db", "invalid connection url: sqlite:/tmp/todo.db"},
      {"sqlite:../todo.db", "invalid connection url: sqlite:../todo.db"},
      {"sqlite:sub/todo.db", "invalid connection url: sqlite:sub/todo.db"},
      {"sqlite:..", "invalid connection url: sqlite:.."},
      {"sqlite:", "invalid connection url: sqlite:"},
      // SQLite's own side files of a database: opening one as a database of its own would
      // wreck the database it belongs to.
      {"sqlite:todo.db-wal", "invalid connection url: sqlite:todo.db-wal"},
      {"sqlite:todo.db-shm", "invalid connection url: sqlite:todo.db-shm"},
      {"sqlite:todo.db-journal", "invalid connection url: sqlite:todo.db-journal"},
      {"sqlite:todo.db-WAL", "invalid connection url: sqlite:todo.db-WAL"},
  };
  for (const auto& [connection, error] : cases) {
    auto pool = connect(connection, true);
    ASSERT_FALSE(pool.is_ok()) << connection;
    EXPECT_EQ(pool.message(), error);
  }
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(DatabaseFile, NameWithANulByteIsRefused) {
  // The file system would see only "todo.db"; the registry key would be the whole string.
  const std::string connection("sqlite:todo.db\0.other", 21);
  auto pool = connect(connection, true);
  ASSERT_FALSE(pool.is_ok());
  EXPECT_EQ(pool.message(), "invalid connection url: " + connection);
  EXPECT_FALSE(std::filesystem::exists(folder() / "todo.db"));
}

TEST_F(DatabaseFile, MissingFileWithoutCreateFails) {
  std::filesystem::create_directories(folder());
  auto pool = connect("sqlite:todo.db", false);
  ASSERT_FALSE(pool.is_ok());
  EXPECT_EQ(pool.message(), "database sqlite:todo.db does not exist");
  EXPECT_FALSE(std::filesystem::exists(folder() / "todo.db"));
}

TEST(DataFolderErrors, NoDataHome) {
  FakeUserDirs none(std::nullopt);
  auto pool = connect_database("sqlite:todo.db", true, DataFolder(none, "com.quillhaus.app"));
  ASSERT_FALSE(pool.is_ok());
  EXPECT_EQ(pool.message(), "No App config path was found!");
}

TEST(DataFolderErrors, FolderThatCannotBeCreated) {
  TempDir temp;
  testing::write_bytes(temp.path() / "com.quillhaus.app", "a file where the folder should be");
  const std::filesystem::path cases[] = {
      temp.path(),            // a file stands in the way
      "/proc/self/readonly",  // a read-only file system, refused even to root
  };
  for (const auto& home : cases) {
    FakeUserDirs dirs(home);
    auto pool = connect_database("sqlite:todo.db", true, DataFolder(dirs, "com.quillhaus.app"));
    ASSERT_FALSE(pool.is_ok()) << home;
    EXPECT_EQ(pool.message(), "Couldn't create app config dir");
  }
}

TEST_F(DatabaseFile, FileThatIsNoDatabaseFailsAndStaysAsItWas) {
  std::filesystem::create_directories(folder());
  const std::string junk(5000, 'x');
  testing::write_bytes(folder() / "todo.db", junk);
  auto pool = connect("sqlite:todo.db", true);
  ASSERT_FALSE(pool.is_ok());
  EXPECT_EQ(pool.message(), "error returned from database: (code: 26) file is not a database");
  EXPECT_EQ(testing::read_bytes(folder() / "todo.db"), junk);
}

TEST_F(DatabaseFile, CorruptDatabaseFailsAndStaysAsItWas) {
  std::filesystem::create_directories(folder());
  {
    RawDb db(folder() / "todo.db");
    db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
  }
  std::string bytes = testing::read_bytes(folder() / "todo.db");
  // Keep the header, wreck the schema page behind it.
  for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = '\xff';
  testing::write_bytes(folder() / "todo.db", bytes);
  auto pool = connect("sqlite:todo.db", true);
  ASSERT_FALSE(pool.is_ok());
  EXPECT_EQ(pool.message(),
            "error returned from database: (code: 11) database disk image is malformed");
  EXPECT_EQ(testing::read_bytes(folder() / "todo.db"), bytes);
}

// The journal mode SQLite records in the file's header: 2 in bytes 18 and 19 means WAL.
bool header_says_wal(const std::filesystem::path& file) {
  const std::string bytes = testing::read_bytes(file);
  return bytes.size() >= 100 && bytes[18] == 2 && bytes[19] == 2;
}

TEST_F(DatabaseFile, KilledAnywhereWhileCreatingNeverLeavesADatabaseOutsideWal) {
  // Each round kills the creating process at the next step that touches the disk, until a
  // round gets through; the program then starts again on what the kill left.
  int completed_at = 0;
  for (int step = 1; step < 200 && completed_at == 0; ++step) {
    std::filesystem::remove_all(folder());
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      testing::FaultyVfs vfs(step, testing::FaultyVfs::Fault::Kill);
      const bool ok = connect("sqlite:todo.db", true).is_ok();
      std::_Exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "step " << step;
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == testing::FaultyVfs::kKilledExitCode)
        << "step " << step << ": creating failed without a fault";
    if (code == 0) completed_at = step;

    const auto file = folder() / "todo.db";
    if (std::filesystem::exists(file)) {
      EXPECT_TRUE(header_says_wal(file)) << "killed at step " << step;
    }
    auto again = connect("sqlite:todo.db", true);
    ASSERT_TRUE(again.is_ok()) << "after a kill at step " << step << ": " << again.message();
    EXPECT_EQ(RawDb(file).value("PRAGMA journal_mode"), "wal") << "killed at step " << step;
  }
  EXPECT_GT(completed_at, 1) << "no round was killed while creating";
}

TEST_F(DatabaseFile, ACreationThatFailsLeavesNoFileBehind) {
  // Each round fails the next disk step of creating; a load that failed must leave nothing
  // that a later load without creating would take for a database.
  int completed_at = 0;
  for (int step = 1; step < 200 && completed_at == 0; ++step) {
    std::filesystem::remove_all(folder());
    bool created = false;
    std::string error;
    {
      testing::FaultyVfs vfs(step, testing::FaultyVfs::Fault::IoError);
      auto pool = connect("sqlite:todo.db", true);
      created = pool.is_ok();
      if (!created) error = pool.message();
      if (!testing::FaultyVfs::fired()) completed_at = step;
    }
    const auto file = folder() / "todo.db";
    if (created) {
      EXPECT_TRUE(header_says_wal(file)) << "failed at step " << step;
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "failed at step " << step << ": " << error;
    auto later = connect("sqlite:todo.db", false);
    ASSERT_FALSE(later.is_ok()) << "failed at step " << step << ": " << error;
    EXPECT_EQ(later.message(), "database sqlite:todo.db does not exist");
  }
  EXPECT_GT(completed_at, 1);
}

TEST_F(DatabaseFile, AFirstLoadThatCannotOpenTheLogLeavesNoFile) {
  // A folder where SQLite's log file belongs: the file itself can be made, its log cannot.
  std::filesystem::create_directories(folder() / "todo.db-wal");
  auto first = connect("sqlite:todo.db", true);
  ASSERT_FALSE(first.is_ok());
  EXPECT_FALSE(std::filesystem::exists(folder() / "todo.db"));
  std::filesystem::remove(folder() / "todo.db-wal");
  auto later = connect("sqlite:todo.db", false);
  ASSERT_FALSE(later.is_ok());
  EXPECT_EQ(later.message(), "database sqlite:todo.db does not exist");
}

}  // namespace
}  // namespace quillet
