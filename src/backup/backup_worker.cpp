/*
 * Runs the daily backup loop on its own thread. `start` launches `run`, which checks the local
 * date once per period and calls `back_up` on each new day. `finish` asks for a quit backup and
 * waits for `done_`, while the destructor sets `stopping_` to end the loop without one. `wake_`
 * both cuts short the period wait and reports `done_` back to `finish`.
 */
#include "backup/backup_worker.h"

#include "backup/backup_folder.h"

namespace quillet {

BackupWorker::BackupWorker(Parts parts) : parts_(std::move(parts)) {}

BackupWorker::~BackupWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackupWorker::start() {
  thread_ = std::thread([this] { run(); });
}

bool BackupWorker::finish(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
  quitting_ = true;
  wake_.notify_all();
  // On timeout the thread is detached, so `joinable()` is false afterwards and the destructor will
  // not join it.
  if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void BackupWorker::run() {
  // A backup already made today (the program was restarted) counts as today's.
  if (const auto backups = list_backups(parts_.data); !backups.empty()) {
    last_day_ = backups.front().stamp.calendar_day();
  }
  std::unique_lock lock(mutex_);
  while (!quitting_ && !stopping_) {
    const auto today = local_stamp(parts_.clock()).calendar_day();
    if (last_day_ != today) {
      last_day_ = today;
      // The lock is dropped for the backup so that `finish` and the destructor can set their flags
      // meanwhile; `continue` checks them again before any wait.
      lock.unlock();
      back_up();
      lock.lock();
      continue;
    }
    wake_.wait_for(lock, parts_.period, [this] { return quitting_ || stopping_; });
  }
  if (quitting_) {
    lock.unlock();
    back_up();
    lock.lock();
  }
  done_ = true;
  wake_.notify_all();
}

void BackupWorker::back_up() {
  // Nothing may escape a thread of its own.
  try {
    const auto report = take_backup(parts_.data, local_stamp(parts_.clock()), parts_.steps);
    if (!report.is_ok()) parts_.notes << "quillet: backup: " << report.message() << std::endl;
  } catch (const std::exception& error) {
    parts_.notes << "quillet: backup: " << error.what() << std::endl;
  }
}

}  // namespace quillet
