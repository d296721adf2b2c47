#include "store/connection_pool.h"

#include <atomic>
#include <string>
#include <utility>

namespace quillet {
namespace {

constexpr const char* kClosed = "attempted to acquire a connection on a closed pool";
constexpr const char* kTimedOut = "pool timed out while waiting for an open connection";
constexpr const char* kVanished = "the database file was deleted or replaced while open";

}  // namespace

std::uint64_t ConnectionPool::next_serial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

Result<std::shared_ptr<ConnectionPool>> ConnectionPool::open(
    std::filesystem::path file, std::size_t max_connections,
    std::chrono::milliseconds acquire_timeout) {
  using R = Result<std::shared_ptr<ConnectionPool>>;
  std::shared_ptr<ConnectionPool> pool(
      new ConnectionPool(std::move(file), max_connections, acquire_timeout));
  auto first = Connection::open(pool->file_, false);
  if (!first.is_ok()) return R::error(first.message());
  // What the path names now is the file the connection opened, unless it was swapped between
  // the two; then the connection tells.
  const auto identity = file_identity(pool->file_);
  if (!identity || first.value()->file_has_moved()) {
    return R::error("error communicating with database: the file was replaced while opening it");
  }
  pool->identity_ = *identity;
  pool->idle_.push_back(std::move(first.value()));
  pool->open_ = 1;
  return pool;
}

Result<ConnectionPool::Lease> ConnectionPool::acquire() {
  using R = Result<Lease>;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    if (closed_) return R::error(kClosed);
    if (vanished_) return R::error(kVanished);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      lock.unlock();
      Lease lease(this, std::move(connection));
      if (gone(*lease)) return R::error(kVanished);
      return lease;
    }
    if (open_ < max_) break;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        !closed_ && !vanished_) {
      return R::error(kTimedOut);
    }
  }
  return open_another(lock);
}

Result<ConnectionPool::Lease> ConnectionPool::open_another(std::unique_lock<std::mutex>& lock) {
  using R = Result<Lease>;
  // Opening takes a while; others may use the pool meanwhile.
  ++open_;
  lock.unlock();
  auto opened = Connection::open(file_, false);
  // A new connection opens whatever the path names now, which must still be the pool's file.
  const bool same_file = file_identity(file_) == identity_;
  if (opened.is_ok() && same_file && !opened.value()->file_has_moved()) {
    return Lease(this, std::move(opened.value()));
  }
  const bool moved = !same_file || opened.is_ok();
  const std::string message = moved ? kVanished : opened.message();
  if (opened.is_ok()) opened.value().reset();
  lock.lock();
  --open_;
  std::vector<std::unique_ptr<Connection>> idle;
  if (moved) idle = mark_vanished();
  changed_.notify_all();
  lock.unlock();
  return R::error(message);
}

bool ConnectionPool::vanished() const {
  std::lock_guard lock(mutex_);
  return vanished_;
}

bool ConnectionPool::gone(const Connection& connection) {
  if (!connection.file_has_moved()) return false;
  std::vector<std::unique_ptr<Connection>> idle;
  {
    std::lock_guard lock(mutex_);
    idle = mark_vanished();
    changed_.notify_all();
  }
  return true;
}

std::vector<std::unique_ptr<Connection>> ConnectionPool::mark_vanished() {
  vanished_ = true;
  open_ -= idle_.size();
  // The caller closes them outside the lock: closing the last connection writes its log back
  // into the old file.
  return std::exchange(idle_, {});
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection) {
  // A transaction left open by one call would keep its locks while the connection sits idle,
  // and the next call on it would run inside that transaction.
  if (sqlite3_get_autocommit(connection->handle()) == 0) {
    (void)connection->exec("ROLLBACK");
    // One that cannot be rolled back is not lent out again.
    if (sqlite3_get_autocommit(connection->handle()) == 0) connection.reset();
  }
  std::unique_lock lock(mutex_);
  if (!connection || closed_ || vanished_) {
    --open_;
    changed_.notify_all();
    lock.unlock();
    connection.reset();
    return;
  }
  idle_.push_back(std::move(connection));
  changed_.notify_all();
}

void ConnectionPool::close() {
  std::vector<std::unique_ptr<Connection>> idle;
  std::unique_lock lock(mutex_);
  closed_ = true;
  open_ -= idle_.size();
  idle.swap(idle_);
  changed_.notify_all();
  lock.unlock();
  idle.clear();
  lock.lock();
  changed_.wait(lock, [&] { return open_ == 0; });
  lock.unlock();
  // Only a statement holding a connection reads the version, so none opens the watch again.
  watch_.close();
}

}  // namespace quillet
