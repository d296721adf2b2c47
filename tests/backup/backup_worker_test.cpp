#include "backup/backup_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "backup/backup_folder.h"
#include "backup/folder_lock.h"
#include "backup_fixture.h"

namespace quillet {
namespace {

using namespace backup_test;
using ::testing::IsEmpty;

constexpr auto kDeadline = std::chrono::seconds(30);

// Waits for `condition`, at most kDeadline.
template <typename Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::string> backup_names(const fs::path& data) {
  std::vector<std::string> names;
  for (const auto& backup : list_backups(data)) names.push_back(backup.path.filename().string());
  std::reverse(names.begin(), names.end());
  return names;
}

class BackupWorkerTest : public ::testing::Test {
 protected:
  BackupWorkerTest() {
    // Local noon of 2026-12-13, whatever the machine's time zone.
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 13;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    now_ = std::chrono::system_clock::from_time_t(std::mktime(&noon));
  }
  fs::path data() const { return dir_.path() / "com.quillhaus.app"; }
  void advance(std::chrono::system_clock::duration by) { now_ = now_.load() + by; }
  void add(const std::string& content) {
    RawDb db(data() / "todo.db");
    add_tasks(db, {content});
  }
  BackupWorker::Parts parts() {
    return {data(),
            [this] {
              ++clock_reads_;
              return now_.load();
            },
            notes_, std::chrono::milliseconds(10)};
  }
  // The worker reads the clock on every tick and for every backup's name: once it has read it
  // `count` more times, it has looked at the date since this was called.
  void wait_for_clock_reads(int count) {
    const int until = clock_reads_ + count;
    ASSERT_TRUE(eventually([&] { return clock_reads_ >= until; }));
  }

  TempDir dir_;
  std::atomic<std::chrono::system_clock::time_point> now_;
  std::atomic<int> clock_reads_ = 0;
  std::ostringstream notes_;
};

TEST_F(BackupWorkerTest, BacksUpAtStartThenOnceADayWhenChanged) {
  make_program_database(data());
  add("a");
  BackupWorker worker(parts());
  worker.start();
  ASSERT_TRUE(eventually([&] { return backup_names(data()).size() == 1; }));

  // The same day: a change waits for the next day.
  add("b");
  advance(std::chrono::hours(3));
  wait_for_clock_reads(3);
  EXPECT_THAT(backup_names(data()), ElementsAre("todo-20261213-120000.db"));

  advance(std::chrono::hours(24));
  ASSERT_TRUE(eventually([&] { return backup_names(data()).size() == 2; }));
  EXPECT_THAT(backup_names(data()),
              ElementsAre("todo-20261213-120000.db", "todo-20261214-150000.db"));
  EXPECT_EQ(notes_.str(), "");
}

TEST_F(BackupWorkerTest, TheQuitBackupIsTakenOnlyWhenTheDatabaseChanged) {
  make_program_database(data());
  add("a");
  {
    BackupWorker worker(parts());
    worker.start();
    ASSERT_TRUE(eventually([&] { return backup_names(data()).size() == 1; }));
    advance(std::chrono::minutes(1));
    ASSERT_TRUE(worker.finish(kDeadline));
  }
  EXPECT_EQ(backup_names(data()).size(), 1u);

  add("b");
  advance(std::chrono::minutes(1));
  BackupWorker worker(parts());
  worker.start();
  advance(std::chrono::minutes(1));
  ASSERT_TRUE(worker.finish(kDeadline));
  EXPECT_THAT(backup_names(data()),
              ElementsAre("todo-20261213-120000.db", "todo-20261213-120300.db"));
}

TEST_F(BackupWorkerTest, StartingDoesNotWaitForTheBackup) {
  make_program_database(data());
  fs::create_directories(backups_folder(data()));
  // Another backup holds the folder: this one must wait, on its own thread.
  auto held = FolderLock::take(backups_folder(data()));
  ASSERT_TRUE(held.is_ok());
  BackupWorker worker(parts());
  worker.start();
  // The tick's read, then the backup's for its name: the backup is under way, and waits.
  wait_for_clock_reads(2);
  EXPECT_THAT(backup_names(data()), IsEmpty());
  { auto release = std::move(held.value()); }
  ASSERT_TRUE(eventually([&] { return backup_names(data()).size() == 1; }));
}

TEST_F(BackupWorkerTest, WithoutADatabaseNothingIsMadeAtAll) {
  {
    BackupWorker worker(parts());
    worker.start();
    advance(std::chrono::hours(48));
    wait_for_clock_reads(3);
    ASSERT_TRUE(worker.finish(kDeadline));
  }
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(BackupWorkerTest, AFailureIsReportedOnOneLine) {
  make_program_database(data());
  // The backups folder cannot be made: a file holds its name.
  testing::write_bytes(backups_folder(data()), "in the way");
  BackupWorker worker(parts());
  worker.start();
  ASSERT_TRUE(worker.finish(kDeadline));
  EXPECT_THAT(notes_.str(), ::testing::StartsWith("quillet: backup: cannot make the folder"));
}

}  // namespace
}  // namespace quillet
