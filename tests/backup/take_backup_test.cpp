/*
 * Tests take_backup, which copies the live database into the backups folder under a name made from
 * the stamp and checks the copy. It reports whether it made a file, found nothing changed, or
 * found no database. Each test builds the program's database with the fixture in an empty TempDir
 * and then reads the BackupReport and the folder's files. Cases cover the copy's contents and
 * counts, an open write transaction and change detection. They also cover two backups in one
 * second, a damaged copy or source, thinning of older backups and cleanup of a leftover partial
 * copy.
 */
#include "backup/take_backup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_folder.h"
#include "backup_fixture.h"

namespace quillet {
namespace {

using namespace backup_test;
using ReportKind = BackupReport::Kind;

// Sorting makes the result independent of directory order, and because names carry the stamp from
// year down to second, sorted order is also oldest first; ".lock" is left out.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != ".lock") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TakeBackup : public ::testing::Test {
 protected:
  fs::path data() const { return dir_.path() / "com.quillhaus.app"; }
  fs::path backups() const { return data() / "backups"; }

  TempDir dir_;
};

TEST_F(TakeBackup, WithoutADatabaseNothingIsMade) {
  const auto report = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(report.is_ok()) << report.message();
  EXPECT_EQ(report.value().kind, ReportKind::no_database);
  // A missing database leaves no trace: not even the data folder is created.
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(TakeBackup, CopiesTheDatabaseIntoANamedCheckedFile) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    db.exec("INSERT INTO task_groups (name) VALUES ('工作')");
    add_tasks(db, {"a", "b"});
    add_tasks(db, {"c"}, 1);
  }
  const auto report = take_backup(data(), stamp(2026, 12, 13, 9, 5, 7));
  ASSERT_TRUE(report.is_ok()) << report.message();
  EXPECT_EQ(report.value().kind, ReportKind::made);
  EXPECT_EQ(report.value().file, backups() / "todo-20261213-090507.db");
  EXPECT_EQ(report.value().contents.tasks, 3);
  EXPECT_EQ(report.value().contents.open_tasks, 2);
  EXPECT_EQ(report.value().contents.groups, 1);
  EXPECT_THAT(files_in(backups()), ElementsAre("todo-20261213-090507.db"));
  EXPECT_THAT(task_contents(report.value().file), ElementsAre("a", "b", "c"));
  // One file on its own, whatever the live database's log holds.
  EXPECT_FALSE(fs::exists(fs::path(report.value().file).concat("-wal")));
}

TEST_F(TakeBackup, AWriteUnderWayIsLeftOutAndGoesOnAfterwards) {
  const auto live = make_program_database(data());
  RawDb writer(live);
  add_tasks(writer, {"committed"});
  // BEGIN IMMEDIATE takes the write lock and leaves the next insert uncommitted, so the backup has
  // to read the last committed state while this transaction stays open.
  writer.exec("BEGIN IMMEDIATE");
  add_tasks(writer, {"not yet committed"});

  const auto report = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(report.is_ok()) << report.message();
  ASSERT_EQ(report.value().kind, ReportKind::made);
  EXPECT_THAT(task_contents(report.value().file), ElementsAre("committed"));

  // The writer can still commit after the backup, so taking it neither aborted nor blocked the
  // open transaction.
  writer.exec("COMMIT");
  EXPECT_THAT(writer.rows("SELECT content FROM tasks ORDER BY id"),
              ElementsAre("committed", "not yet committed"));
}

TEST_F(TakeBackup, AnUnchangedDatabaseMakesNoSecondBackupAndAChangedOneDoes) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    add_tasks(db, {"a"});
  }
  ASSERT_EQ(take_backup(data(), stamp(2026, 12, 12)).value().kind, ReportKind::made);
  const auto again = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(again.is_ok()) << again.message();
  // An unchanged database makes no file; the report names the existing backup that already holds
  // this state.
  EXPECT_EQ(again.value().kind, ReportKind::unchanged);
  EXPECT_EQ(again.value().file, backups() / "todo-20261212-120000.db");
  EXPECT_THAT(files_in(backups()), ElementsAre("todo-20261212-120000.db"));

  {
    RawDb db(live);
    // Any change to the content, even one flag, makes the next backup be made.
    db.exec("UPDATE tasks SET done = 1");
  }
  const auto changed = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(changed.is_ok()) << changed.message();
  EXPECT_EQ(changed.value().kind, ReportKind::made);
  EXPECT_THAT(files_in(backups()),
              ElementsAre("todo-20261212-120000.db", "todo-20261213-120000.db"));
}

// At start and again at quit within one second: the later copy takes the name, nothing fails.
TEST_F(TakeBackup, AChangedDatabaseBackedUpTwiceInOneSecondKeepsTheLaterCopy) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    add_tasks(db, {"a"});
  }
  ASSERT_EQ(take_backup(data(), stamp(2026, 12, 13)).value().kind, ReportKind::made);
  {
    RawDb db(live);
    db.exec("UPDATE tasks SET done = 1");
  }
  // Same stamp, same name: the second copy replaces the first instead of failing on a name clash.
  const auto again = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(again.is_ok()) << again.message();
  EXPECT_EQ(again.value().kind, ReportKind::made);
  EXPECT_THAT(files_in(backups()), ElementsAre("todo-20261213-120000.db"));
  // The one kept is the later state: a third backup of it finds nothing changed.
  EXPECT_EQ(take_backup(data(), stamp(2026, 12, 14)).value().kind, ReportKind::unchanged);
}

TEST_F(TakeBackup, ATruncatedCopyIsRejectedAndTheOlderBackupsStay) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    // Three hundred tasks make the file large enough that cutting it in half removes task data.
    for (int i = 0; i < 300; ++i) add_tasks(db, {"task " + std::to_string(i)});
  }
  const auto first = take_backup(data(), stamp(2026, 12, 12));
  ASSERT_EQ(first.value().kind, ReportKind::made);
  const std::string first_bytes = read_bytes(first.value().file);
  {
    RawDb db(live);
    add_tasks(db, {"one more"});
  }
  BackupSteps cut_short;
  // before_check runs on the new copy before it is checked; halving the copy here makes that check
  // fail.
  cut_short.before_check = [](const fs::path& copy) {
    fs::resize_file(copy, fs::file_size(copy) / 2);
  };
  const auto report = take_backup(data(), stamp(2026, 12, 13), cut_short);
  ASSERT_FALSE(report.is_ok());
  EXPECT_THAT(report.message(), HasSubstr("the new copy failed its check"));
  EXPECT_THAT(report.message(), HasSubstr("the older backups are kept"));
  // The rejected copy is removed, and the earlier backup stays byte for byte.
  EXPECT_THAT(files_in(backups()), ElementsAre("todo-20261212-120000.db"));
  EXPECT_EQ(read_bytes(first.value().file), first_bytes);
}

// Overwrites the middle of the tasks table so that SQLite's checks find it malformed.
void damage_tasks_table(const fs::path& live) {
  std::string page_size, root;
  {
    RawDb db(live);
    page_size = db.value("PRAGMA page_size");
    root = db.value("SELECT rootpage FROM sqlite_master WHERE name = 'tasks'");
  }
  std::string bytes = read_bytes(live);
  // SQLite numbers pages from 1, so page n starts at (n - 1) times the page size: root page 3 with
  // 4096-byte pages starts at byte 8192.
  const auto offset = (std::stoul(root) - 1) * std::stoul(page_size);
  // Makes sure all 64 overwritten bytes lie inside the file.
  ASSERT_LT(offset + 64, bytes.size());
  // Overwrites the start of the table's root page, where its b-tree page header lies.
  for (int i = 0; i < 64; ++i) bytes[offset + i] = '\x7f';
  testing::write_bytes(live, bytes);
}

TEST_F(TakeBackup, ADamagedDatabaseIsNotCopiedAndNothingIsThinned) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    for (int i = 0; i < 300; ++i) add_tasks(db, {"task " + std::to_string(i)});
  }
  // Old backups that a thinning on 2026-12-13 would remove.
  fs::create_directories(backups());
  // Three copies under the following days' names give thinning files to remove; before records the
  // folder so the failed backup can be shown to leave it as it was.
  ASSERT_EQ(take_backup(data(), stamp(2025, 1, 1)).value().kind, ReportKind::made);
  for (const char* name :
       {"todo-20250102-120000.db", "todo-20250103-120000.db", "todo-20250104-120000.db"}) {
    fs::copy_file(backups() / "todo-20250101-120000.db", backups() / name);
  }
  const auto before = files_in(backups());
  damage_tasks_table(live);

  const auto report = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_FALSE(report.is_ok());
  // The live database fails SQLite's quick check before any copy is made, and the message says no
  // older backup was removed.
  EXPECT_THAT(report.message(), HasSubstr("fails its quick check"));
  EXPECT_THAT(report.message(), HasSubstr("no older backup removed"));
  EXPECT_EQ(files_in(backups()), before);
}

TEST_F(TakeBackup, ASuccessfulBackupThinsTheOlderOnes) {
  const auto live = make_program_database(data());
  // The other backups are copies of this one, so each is a valid database and only their names
  // differ.
  ASSERT_EQ(take_backup(data(), stamp(2026, 12, 1)).value().kind, ReportKind::made);
  const fs::path model = backups() / "todo-20261201-120000.db";
  for (const char* name : {"todo-20261201-080000.db", "todo-20261212-080000.db",
                           "todo-20260101-120000.db", "todo-20250101-120000.db"}) {
    fs::copy_file(model, backups() / name);
  }
  // Not a backup by its name: never touched.
  testing::write_bytes(backups() / "notes.txt", "mine");
  {
    RawDb db(live);
    add_tasks(db, {"new"});
  }
  const auto report = take_backup(data(), stamp(2026, 12, 13));
  ASSERT_TRUE(report.is_ok()) << report.message();
  // Of the two backups from one day only the later stays; the one from the day before and the one
  // twelve days earlier stay, and the two from about a year or more earlier go.
  EXPECT_THAT(report.value().removed,
              ::testing::UnorderedElementsAre(backups() / "todo-20261201-080000.db",
                                              backups() / "todo-20260101-120000.db",
                                              backups() / "todo-20250101-120000.db"));
  // notes.txt survives because its name is not a backup name.
  EXPECT_THAT(files_in(backups()),
              ElementsAre("notes.txt", "todo-20261201-120000.db", "todo-20261212-080000.db",
                          "todo-20261213-120000.db"));
}

TEST_F(TakeBackup, ACopyLeftByAnInterruptedBackupIsCleanedUp) {
  const auto live = make_program_database(data());
  fs::create_directories(backups());
  // A file whose name starts with ".partial-" counts as left by an interrupted backup, and the
  // next backup removes it even though its stamp differs.
  testing::write_bytes(backups() / ".partial-999-todo-20261212-120000.db", "half a copy");
  ASSERT_TRUE(take_backup(data(), stamp(2026, 12, 13)).is_ok());
  EXPECT_THAT(files_in(backups()), ElementsAre("todo-20261213-120000.db"));
}

}  // namespace
}  // namespace quillet
