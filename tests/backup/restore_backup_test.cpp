/*
 * Tests restore_backup on real database files made with the shared backup fixture. Each case first
 * takes a backup with take_backup and then changes the live database. It then restores and checks
 * both the returned RestoreReport and the files left in the data folder. The data folder, live
 * path and expected set-aside name all derive from one TempDir, so every test starts from an empty
 * directory. Cases cover a plain restore, a stray log, a missing live file, files that must be
 * refused, an older schema, and a repeated restore in one second.
 */
#include "backup/restore_backup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/take_backup.h"
#include "backup_fixture.h"
#include "store/database_file.h"

namespace quillet {
namespace {

using namespace backup_test;
using Status = RestoreReport::Status;

// concat appends to the last path component, so the live name plus "-wal" names the SQLite log
// beside it; operator/ would add a new component instead.
fs::path with_suffix(fs::path file, const char* suffix) {
  return file.concat(suffix);
}

class RestoreBackup : public ::testing::Test {
 protected:
  fs::path data() const { return dir_.path() / "com.quillhaus.app"; }
  fs::path live() const { return data() / "todo.db"; }
  // The set-aside name is the live name, ".before-restore-" and the restore stamp to the second;
  // every restore here passes a stamp with only a date, which the name shows as 120000.
  fs::path aside() const { return data() / "todo.db.before-restore-20261213-120000"; }

  // A backup holding the tasks "kept 1" and "kept 2"; the live database then moves on.
  fs::path backup_then_move_on() {
    make_program_database(data());
    {
      RawDb db(live());
      add_tasks(db, {"kept 1", "kept 2"});
    }
    // The backup is taken before "later" is added, so it holds exactly the two kept tasks and the
    // live file differs from it by one task; the tests use this to tell which state ended up live.
    const auto report = take_backup(data(), stamp(2026, 12, 12));
    EXPECT_TRUE(report.is_ok()) << report.message();
    RawDb db(live());
    add_tasks(db, {"later"});
    return report.value().file;
  }

  TempDir dir_;
};

TEST_F(RestoreBackup, PutsTheBackupInPlaceAndKeepsTheReplacedDatabase) {
  const auto backup = backup_then_move_on();
  // Read before the restore so the set-aside file can be compared byte for byte with what it
  // replaced.
  const std::string replaced = read_bytes(live());

  const auto report = restore_backup(data(), backup, stamp(2026, 12, 13));
  ASSERT_EQ(report.status, Status::restored) << report.message;
  EXPECT_EQ(report.contents.tasks, 2);
  // Here set_aside holds only the moved database file; the next test shows the log and index files
  // joining it when they exist.
  EXPECT_THAT(report.set_aside, ElementsAre(aside()));
  EXPECT_EQ(read_bytes(aside()), replaced);
  EXPECT_THAT(task_contents(live()), ElementsAre("kept 1", "kept 2"));
  // The program's file again: WAL mode, and the store opens and migrates it as its own.
  RawDb db(live());
  // The restored file must come back in WAL journal mode, and the pool and migration runner below
  // must accept it as a database the store made.
  EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
  auto pool = ConnectionPool::open(live(), 1, std::chrono::milliseconds(1000));
  ASSERT_TRUE(pool.is_ok()) << pool.message();
  auto lease = pool.value()->acquire();
  ASSERT_TRUE(lease.is_ok());
  const auto migrated = run_migrations(*lease.value(), builtin_migrations());
  EXPECT_TRUE(migrated.is_ok()) << migrated.message();
}

TEST_F(RestoreBackup, AStrayLogBesideTheDatabaseIsMovedAsideAndNotReplayed) {
  const auto backup = backup_then_move_on();
  // A log with committed frames the file does not have yet, as a crash leaves it.
  std::string stray_log;
  {
    RawDb db(live());
    // With automatic checkpoints off, the new commits stay in the -wal file instead of being
    // copied into the main file, which is the state a crash leaves.
    db.exec("PRAGMA wal_autocheckpoint = 0");
    add_tasks(db, {"ghost 1", "ghost 2", "ghost 3"});
    db.exec("DELETE FROM tasks WHERE content LIKE 'kept%'");
    // The log is read while the connection is still open, because closing the last connection
    // checkpoints the log into the file and removes it.
    stray_log = read_bytes(with_suffix(live(), "-wal"));
    ASSERT_FALSE(stray_log.empty());
  }
  // Written back after RawDb closed, so the live file now sits beside a log holding commits it
  // lacks, plus a zero-filled -shm file.
  write_bytes(with_suffix(live(), "-wal"), stray_log);
  write_bytes(with_suffix(live(), "-shm"), std::string(32768, '\0'));

  const auto report = restore_backup(data(), backup, stamp(2026, 12, 13));
  ASSERT_EQ(report.status, Status::restored) << report.message;
  // Each of the three files is moved aside under the same stamped name plus its own suffix, in the
  // order database, log, index.
  EXPECT_THAT(report.set_aside,
              ElementsAre(aside(), with_suffix(aside(), "-wal"), with_suffix(aside(), "-shm")));
  EXPECT_EQ(read_bytes(with_suffix(aside(), "-wal")), stray_log);
  // Replaying the stray log onto the restored file would bring back the ghost tasks and delete the
  // kept ones; only the two kept tasks may remain.
  EXPECT_THAT(task_contents(live()), ElementsAre("kept 1", "kept 2"));
  RawDb db(live());
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

TEST_F(RestoreBackup, WithoutADatabaseTheBackupBecomesIt) {
  const auto backup = backup_then_move_on();
  // The backup is copied out first, because remove_all on the data folder also deletes the backups
  // folder inside it.
  const fs::path elsewhere = dir_.path() / "saved.db";
  fs::copy_file(backup, elsewhere);
  fs::remove_all(data());

  const auto report = restore_backup(data(), elsewhere, stamp(2026, 12, 13));
  ASSERT_EQ(report.status, Status::restored) << report.message;
  // With no live database there is nothing to move aside, and the data folder is made again to
  // hold the restored file.
  EXPECT_TRUE(report.set_aside.empty());
  EXPECT_THAT(task_contents(live()), ElementsAre("kept 1", "kept 2"));
}

TEST_F(RestoreBackup, AFileThatIsNoSoundBackupChangesNothing) {
  const auto backup = backup_then_move_on();
  const std::string whole = read_bytes(backup);
  const fs::path candidates = dir_.path() / "candidates";
  fs::create_directories(candidates);

  // Half the bytes of a good backup: a database cut short, which is refused with no particular
  // message checked.
  write_bytes(candidates / "truncated.db", whole.substr(0, whole.size() / 2));
  write_bytes(candidates / "text.db", "- buy milk\n- call mum\n");
  write_bytes(candidates / "empty.db", "");
  {
    RawDb other(candidates / "other-program.db");
    other.exec("CREATE TABLE tasks (content TEXT)");
  }
  fs::copy_file(backup, candidates / "modified-migration.db");
  {
    RawDb changed(candidates / "modified-migration.db");
    // A different checksum makes migration 1's record disagree with the text this program holds
    // for it.
    changed.exec("UPDATE _schema_migrations SET checksum = x'00'");
  }
  fs::copy_file(backup, candidates / "unknown-version.db");
  {
    RawDb later(candidates / "unknown-version.db");
    later.exec(
        "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time) "
        "VALUES (99, 'from a later program', 1, x'00', 1)");
  }
  fs::copy_file(backup, candidates / "first-missing.db");
  {
    RawDb gap(candidates / "first-missing.db");
    // Removing version 1 leaves later migrations recorded without the first.
    gap.exec("DELETE FROM _schema_migrations WHERE version = 1");
  }
  // Each candidate pairs with a substring its refusal message must contain; the truncated file's
  // empty substring matches any message, so only its status is checked. "missing.db" is never
  // created.
  const struct {
    const char* file;
    const char* why;
  } cases[] = {
      {"truncated.db", ""},
      {"text.db", "not a readable database"},
      {"empty.db", "no migration record"},
      {"other-program.db", "no migration record"},
      {"modified-migration.db", "migration 1 was recorded with another text"},
      {"unknown-version.db", "versions this program does not know"},
      {"first-missing.db", "migration 1 is not recorded as applied"},
      {"missing.db", "not a file"},
  };
  // The live bytes are read once and checked after every refusal, so a candidate that changes the
  // live file or creates the set-aside name fails under its own trace.
  const std::string live_before = read_bytes(live());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto report = restore_backup(data(), candidates / c.file, stamp(2026, 12, 13));
    EXPECT_EQ(report.status, Status::not_a_backup);
    EXPECT_THAT(report.message, HasSubstr(c.why));
    EXPECT_EQ(read_bytes(live()), live_before);
    EXPECT_FALSE(fs::exists(aside()));
  }
}

TEST_F(RestoreBackup, ACopyFromBeforeTheSyncTablesIsRestoredAndBroughtUpToDate) {
  const auto backup = backup_then_move_on();
  const fs::path older = dir_.path() / "older.db";
  fs::copy_file(backup, older);
  {
    // As a program that knew only the first migration left it.
    RawDb db(older);
    // Dropping the sync tables and every migration record above version 1 leaves the copy as only
    // migration 1 would have made it; restore accepts it, and the migrations run afterwards add
    // version 2.
    db.exec(
        "DROP TABLE sync_log; DROP TABLE sync_items; DROP TABLE sync_calendars; "
        "DELETE FROM _schema_migrations WHERE version > 1");
  }
  const auto report = restore_backup(data(), older, stamp(2026, 12, 13));
  ASSERT_EQ(report.status, Status::restored) << report.message;
  EXPECT_THAT(task_contents(live()), ElementsAre("kept 1", "kept 2"));
  {
    auto connection = Connection::open(live(), false);
    ASSERT_TRUE(connection.is_ok()) << connection.message();
    const auto migrated = run_migrations(*connection.value(), builtin_migrations());
    ASSERT_TRUE(migrated.is_ok()) << migrated.message();
  }
  RawDb db(live());
  // group_concat joins the recorded versions in one string, so "1,2" means both are now recorded,
  // and sync_items exists again, empty.
  EXPECT_EQ(db.value("SELECT group_concat(version) FROM _schema_migrations"), "1,2");
  EXPECT_EQ(db.value("SELECT count(*) FROM sync_items"), "0");
}

TEST_F(RestoreBackup, ASecondRestoreInTheSameSecondReplacesNothingSetAside) {
  const auto backup = backup_then_move_on();
  // The first restore moves the live file aside under the stamped name; a second with the same
  // stamp needs that very name.
  ASSERT_EQ(restore_backup(data(), backup, stamp(2026, 12, 13)).status, Status::restored);
  const std::string first_aside = read_bytes(aside());
  const auto again = restore_backup(data(), backup, stamp(2026, 12, 13));
  // The second restore fails instead of overwriting the first set-aside file, and the live
  // database keeps the restored tasks.
  EXPECT_EQ(again.status, Status::failed);
  EXPECT_EQ(read_bytes(aside()), first_aside);
  EXPECT_THAT(task_contents(live()), ElementsAre("kept 1", "kept 2"));
  // No temporary file starting with ".restoring" may be left in the data folder after the failed
  // attempt.
  for (const auto& entry : fs::directory_iterator(data())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".restoring")) << entry.path();
  }
}

}  // namespace
}  // namespace quillet
