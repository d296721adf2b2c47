#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "backup/backup_stamp.h"
#include "backup/take_backup.h"

namespace quillet {

// The program's daily backup, on a thread of its own so that the event loop never waits for it:
// at start and then every `period` it compares the local date with that of the last backup
// (only that, on most ticks); on a new day it backs up if the database changed. At quit it
// backs up once more if the database changed.
class BackupWorker {
 public:
  struct Parts {
    std::filesystem::path data;  // the data folder
    std::function<std::chrono::system_clock::time_point()> clock;
    std::ostream& notes;  // failures, one line each
    std::chrono::milliseconds period{60000};
    BackupSteps steps{};
  };
  explicit BackupWorker(Parts parts);
  BackupWorker(const BackupWorker&) = delete;
  BackupWorker& operator=(const BackupWorker&) = delete;
  // Ends the thread without a quit backup, waiting for a backup under way.
  ~BackupWorker();

  void start();
  // Ends the daily checks and takes the quit backup, waiting at most `limit` for it. False when
  // it did not end in time: the thread is then left running, and the process must end at once
  // without destroying the worker (the copy under way is a partial file the next backup removes).
  bool finish(std::chrono::milliseconds limit);

 private:
  void run();
  void back_up();

  Parts parts_;
  std::optional<std::chrono::sys_days> last_day_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quitting_ = false;  // a quit backup is wanted
  bool stopping_ = false;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace quillet
