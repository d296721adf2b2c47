/*
 * Tests run_backup_command on list, back-up-now and restore requests. A helper passes it the data
 * folder, a running check read from running_, the system clock and two string streams. Each test
 * checks the exit status, the text in out or err, and the files left: 0 when done, 1 when it
 * fails, 2 when a restore source is no backup. The last test checks size_text, which produces the
 * size column.
 */
#include "cli/backup_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "backup/backup_fixture.h"
#include "backup/backup_folder.h"
#include "backup/take_backup.h"
#include "cli/size_text.h"

namespace quillet {
namespace {

using namespace backup_test;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using RequestKind = BackupRequest::Kind;

class BackupCommands : public ::testing::Test {
 protected:
  fs::path data() const { return dir_.path() / "com.quillhaus.app"; }

  // Both streams are cleared first, so each check sees only the last command's output; the lambda
  // reads running_ at call time, so a test can flip it between runs.
  int run(RequestKind kind, std::string restore_from = {}) {
    out_.str("");
    err_.str("");
    return run_backup_command({kind, std::move(restore_from)},
                              {data(), [this] { return running_; },
                               [] { return std::chrono::system_clock::now(); }, out_, err_});
  }

  TempDir dir_;
  bool running_ = false;
  std::ostringstream out_, err_;
};

TEST_F(BackupCommands, ListsTheBackupsNewestFirstWithSizeAndTasks) {
  EXPECT_EQ(run(RequestKind::list), 0);
  EXPECT_EQ(out_.str(), "No backups yet in " + (data() / "backups").string() + "\n");

  const auto live = make_program_database(data());
  {
    RawDb db(live);
    add_tasks(db, {"a", "b"});
    add_tasks(db, {"c"}, 1);
  }
  ASSERT_TRUE(take_backup(data(), stamp(2026, 12, 12, 8, 30, 5)).is_ok());
  {
    RawDb db(live);
    db.exec("INSERT INTO task_groups (name) VALUES ('家')");
  }
  ASSERT_TRUE(take_backup(data(), stamp(2026, 12, 13, 9)).is_ok());
  // A file with a backup's name that is no database is still listed, with its size and the reason
  // its check failed.
  testing::write_bytes(data() / "backups" / "todo-20261201-120000.db", "not a database at all");

  EXPECT_EQ(run(RequestKind::list), 0);
  std::vector<std::string> lines;
  std::istringstream listed(out_.str());
  for (std::string line; std::getline(listed, line);) lines.push_back(line);
  // Three lines, newest first: the two real backups, then the broken file.
  ASSERT_EQ(lines.size(), 3u);
  // Columns are stamp, right-aligned size, counts and path, separated by two spaces; "1 group"
  // takes the singular.
  EXPECT_THAT(lines[0], MatchesRegex("2026-12-13 09:00:00 +[0-9]+ KiB  3 tasks \\(2 open\\), 1 "
                                     "group  .*/backups/todo-20261213-090000\\.db"));
  EXPECT_THAT(lines[1], StartsWith("2026-12-12 08:30:05"));
  EXPECT_THAT(lines[1], HasSubstr("3 tasks (2 open), 0 groups"));
  // "not a database at all" is 21 bytes, which the size column shows as "21 B".
  EXPECT_THAT(lines[2], StartsWith("2026-12-01 12:00:00       21 B  fails its check: "));
}

TEST_F(BackupCommands, BackUpNowSaysWhatItDid) {
  // With no database, back-up-now fails with status 1 and creates no folder.
  EXPECT_EQ(run(RequestKind::now), 1);
  EXPECT_THAT(err_.str(), StartsWith("quillet: there are no tasks to back up yet"));
  EXPECT_FALSE(fs::exists(data()));

  make_program_database(data());
  EXPECT_EQ(run(RequestKind::now), 0) << err_.str();
  EXPECT_THAT(out_.str(), StartsWith("Backed up 0 tasks (0 open), 0 groups to "));
  EXPECT_EQ(list_backups(data()).size(), 1u);
  // A second run finds nothing changed and still exits 0.
  EXPECT_EQ(run(RequestKind::now), 0);
  EXPECT_THAT(out_.str(), StartsWith("Nothing changed since the last backup, "));
}

TEST_F(BackupCommands, RestoreIsRefusedWhileTheProgramRuns) {
  const auto live = make_program_database(data());
  {
    RawDb db(live);
    add_tasks(db, {"a"});
  }
  ASSERT_TRUE(take_backup(data(), stamp(2026, 12, 12)).is_ok());
  {
    RawDb db(live);
    add_tasks(db, {"b"});
  }
  const std::string before = read_bytes(live);
  running_ = true;
  // While the program runs, a restore is refused with status 1 and the live file keeps its bytes.
  EXPECT_EQ(run(RequestKind::restore, "latest"), 1);
  EXPECT_THAT(err_.str(), HasSubstr("the program is running"));
  EXPECT_THAT(err_.str(), HasSubstr("Nothing was changed"));
  EXPECT_EQ(read_bytes(live), before);

  running_ = false;
  // "latest" picks the newest backup, which holds only "a"; the message takes the singular "task".
  EXPECT_EQ(run(RequestKind::restore, "latest"), 0) << err_.str();
  EXPECT_THAT(task_contents(live), ElementsAre("a"));
  EXPECT_THAT(out_.str(), StartsWith("Restored 1 task (1 open), 0 groups from "));
  EXPECT_THAT(out_.str(),
              HasSubstr("The replaced file is kept as " + live.string() + ".before-restore-"));
}

TEST_F(BackupCommands, RestoreOfWhatIsNoBackupIsAUsageError) {
  make_program_database(data());
  testing::write_bytes(dir_.path() / "notes.db", "hello");
  EXPECT_EQ(run(RequestKind::restore, (dir_.path() / "notes.db").string()), 2);
  EXPECT_THAT(err_.str(), HasSubstr("is not a backup that can be restored: not a readable "
                                    "database"));
  EXPECT_THAT(err_.str(), HasSubstr("quillet --backups"));

  // The refused notes.db made no backup, so "latest" finds none and fails with status 1.
  EXPECT_EQ(run(RequestKind::restore, "latest"), 1);
  EXPECT_THAT(err_.str(), StartsWith("quillet: there is no backup to restore in "));
}

TEST_F(BackupCommands, WithoutADataFolderNothingIsDone) {
  std::ostringstream out, err;
  // A failed data-folder lookup arrives as an error Result; the command reports its text and
  // returns 1.
  const int status = run_backup_command(
      {RequestKind::list, {}},
      {Result<fs::path>::error("No App config path was found!"), [] { return false; },
       [] { return std::chrono::system_clock::now(); }, out, err});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "quillet: cannot find the data folder: No App config path was found!\n");
}

TEST(SizeText, ReadsAsPeopleWriteSizes) {
  const struct {
    std::uintmax_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},        {1023, "1023 B"},     {1024, "1 KiB"},
               {49152, "48 KiB"}, {1258291, "1.2 MiB"}, {3ull << 30, "3.0 GiB"}};
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text);
}

}  // namespace
}  // namespace quillet
