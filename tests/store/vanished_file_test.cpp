/*
 * Tests what happens when a database file is deleted, renamed or replaced underneath an open
 * connection. The first two cases drive Connection and connect_database directly; the VanishedFile
 * fixture goes through the bridge's load, exec and select replies. A statement against a vanished
 * file must be refused with one of the two messages below and must not write into the moved or
 * deleted file. The next load must start from whatever now sits at the path, never from a stale
 * -wal log left beside it. RawDb checks the files from outside afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>

#include "store/bridge_fixture.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RawDb;

constexpr const char* kWriteRefused =
    "error the file of database sqlite:todo.db was deleted or replaced while open; this change "
    "was not saved (changes saved before it went with the old file); load it again to start a "
    "new file";
constexpr const char* kReadRefused =
    "error the file of database sqlite:todo.db was deleted or replaced while open; load it again "
    "to start a new file";

TEST(VanishedFileConnection, ACommitIntoAFileRenamedAwayIsRolledBack) {
  testing::TempDir temp;
  const auto file = temp.path() / "db";
  const auto moved = temp.path() / "moved";
  // The raw connection puts the file in WAL mode first, so -wal and -shm side files exist to be
  // moved along with it.
  RawDb(file).exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x)");
  auto connection = Connection::open(file, false);
  ASSERT_TRUE(connection.is_ok()) << connection.message();
  ASSERT_TRUE(connection.value()->exec("BEGIN; INSERT INTO t VALUES (1)").is_ok());
  // All three files are renamed while the transaction is open, so the pending COMMIT faces a file
  // that is no longer at its path.
  for (const char* side : {"", "-wal", "-shm"})
    fs::rename(file.string() + side, moved.string() + side);
  EXPECT_FALSE(connection.value()->exec("COMMIT").is_ok());
  // Closing the connection first lets RawDb read the moved file on its own. The count of 0 shows
  // the inserted row never landed there.
  connection.value().reset();
  EXPECT_EQ(RawDb(moved).rows("SELECT count(*) FROM t"), std::vector<std::string>{"0"});
}

TEST(VanishedFileConnection, ANewFileDoesNotTakeTheLogOfADeletedOne) {
  testing::TempDir temp;
  testing::FakeUserDirs dirs{temp.path()};
  const auto folder = temp.path() / "com.quillhaus.app";
  fs::create_directories(folder);
  {
    RawDb old(folder / "todo.db");
    old.exec("PRAGMA journal_mode = WAL; CREATE TABLE old (x); INSERT INTO old VALUES (1)");
    // The file is removed while the WAL connection is still open, so closing it at the end of this
    // block cannot fold the log back into the main file.
    fs::remove(folder / "todo.db");
  }  // closed after the file went: its log stays behind
  ASSERT_TRUE(fs::exists(folder / "todo.db-wal"));
  auto pool = connect_database("sqlite:todo.db", true, DataFolder(dirs, "com.quillhaus.app"));
  ASSERT_TRUE(pool.is_ok()) << pool.message();
  pool.value().reset();
  // An empty sqlite_master means the new file did not replay the old log; otherwise the table
  // named old would appear.
  EXPECT_EQ(RawDb(folder / "todo.db").rows("SELECT name FROM sqlite_master"),
            std::vector<std::string>{});
}

class VanishedFile : public testing::BridgeFixture {
 protected:
  // The file with the two SQLite keeps beside it, as a user (or a clean-up tool) would.
  void for_each_side(const fs::path& file, const std::function<void(const fs::path&)>& act) {
    for (const char* suffix : {"", "-wal", "-shm"}) act(fs::path(file).concat(suffix));
  }
  void remove_files(const fs::path& file) {
    for_each_side(file, [](const fs::path& path) { fs::remove(path); });
  }
  void load_with_a_row() {
    ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
    ASSERT_EQ(exec("INSERT INTO settings VALUES ('before', '1')"), "ok [1,1]");
  }
};

TEST_F(VanishedFile, StatementsAfterTheFileWasDeletedAreRefusedAndTheNextLoadStartsAFreshFile) {
  load_with_a_row();
  remove_files(file());
  // The write and the read are both refused, and neither of them brings a new file into being at
  // the path.
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('after', '2')"), kWriteRefused);
  EXPECT_EQ(select("SELECT key FROM settings"), kReadRefused);
  EXPECT_FALSE(fs::exists(file()));

  // Only load makes a new file. The migrations run again, recording versions 1 and 2 and creating
  // an empty tasks table, and only the row written after that load is present. The row before went
  // with the deleted file, and the row after was refused.
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  EXPECT_EQ(select("SELECT count(*) AS n FROM tasks"), "ok [{\"n\":0}]");
  EXPECT_EQ(select("SELECT version FROM _schema_migrations"),
            "ok [{\"version\":1},{\"version\":2}]");
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('new', '3')"), "ok [1,1]");
  EXPECT_EQ(RawDb(file()).rows("SELECT key FROM settings"), std::vector<std::string>{"new"});
}

TEST_F(VanishedFile, ALogLeftBesideTheDeletedFileIsNotTakenForTheNewFilesOwn) {
  load_with_a_row();
  fs::remove(file());  // its log, holding the row, and its shared memory stay behind
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('after', '2')"), kWriteRefused);
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // The empty result and the clean integrity check show that the new file did not take in the
  // stale log that held the row before.
  EXPECT_EQ(select("SELECT key FROM settings"), "ok []");
  EXPECT_EQ(select("PRAGMA integrity_check"), "ok [{\"integrity_check\":\"ok\"}]");
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('new', '3')"), "ok [1,1]");
}

TEST_F(VanishedFile, AWriteIsNotCommittedIntoAFileRenamedAway) {
  load_with_a_row();
  const auto moved = folder() / "moved.db";
  for_each_side(file(), [&](const fs::path& path) {
    // Cutting the old path's length off each name leaves its suffix, so the side files follow the
    // main file to moved.db-wal and moved.db-shm.
    fs::rename(path, moved.string() + path.string().substr(file().string().size()));
  });
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('after', '2')"), kWriteRefused);
  // The moved file keeps only the row written before the move.
  EXPECT_EQ(RawDb(moved).rows("SELECT key FROM settings"), std::vector<std::string>{"before"});
}

TEST_F(VanishedFile, AFilePutInItsPlaceIsNotWrittenBeforeItIsLoadedAndThenGetsTheSchema) {
  load_with_a_row();
  const auto incoming = folder() / "incoming.db";
  RawDb(incoming).exec(
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); "
      "INSERT INTO settings VALUES ('theirs', '1')");
  remove_files(file());
  fs::rename(incoming, file());
  // A different file at the same path counts as a replacement: it is neither written nor read
  // until it is loaded.
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('mine', '2')"), kWriteRefused);
  EXPECT_EQ(select("SELECT key FROM settings"), kReadRefused);

  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // After load, the incoming row theirs is kept and the migrations add the tasks table it lacked.
  // The insert then reports [1,2] where the other tests report [1,1], since one row was already in
  // the table.
  EXPECT_EQ(select("SELECT key FROM settings"), "ok [{\"key\":\"theirs\"}]");
  EXPECT_EQ(select("SELECT count(*) AS n FROM tasks"), "ok [{\"n\":0}]");
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('mine', '2')"), "ok [1,2]");
}

TEST_F(VanishedFile, AFileDeletedWhileTheBoundHadItClosedIsReportedOnItsNextStatement) {
  testing::TempDir other;
  testing::FakeUserDirs other_dirs{other.path()};
  MigrationRegistry none;
  // This is a second bridge on its own folder, with no migrations and its own limits. Per the
  // test's name, loading b.db after a.db leaves a.db closed. The execute that follows must still
  // notice that a.db's files are gone rather than open a fresh file.
  DatabaseBridge small{none, DataFolder(other_dirs, "com.quillhaus.app"), 2, PoolLimits{},
                       DatabaseLimits{1, 10}};
  // call replies through a callback, and the promise turns that into a blocking wait. Because
  // get() waits for the reply, the captured promise outlives the callback.
  const auto run = [&](const char* op, json args) {
    std::promise<BridgeReply> reply;
    small.call(op, args, [&](BridgeReply r) { reply.set_value(r); });
    return testing::text(reply.get_future().get());
  };
  ASSERT_EQ(run("load", {{"db", "sqlite:a.db"}}), "ok \"sqlite:a.db\"");
  ASSERT_EQ(run("load", {{"db", "sqlite:b.db"}}), "ok \"sqlite:b.db\"");
  remove_files(other.path() / "com.quillhaus.app" / "a.db");
  EXPECT_EQ(
      run("execute",
          {{"db", "sqlite:a.db"}, {"query", "CREATE TABLE t (x)"}, {"values", json::array()}}),
      "error the file of database sqlite:a.db was deleted or replaced while open; this "
      "change was not saved (changes saved before it went with the old file); load it "
      "again to start a new file");
}

}  // namespace
}  // namespace quillet
