#include "store/connection_pool.h"

namespace quillet {
namespace {

constexpr const char* kClosed = "attempted to acquire a connection on a closed pool";
constexpr const char* kTimedOut = "pool timed out while waiting for an open connection";

}  // namespace

Result<std::shared_ptr<ConnectionPool>> ConnectionPool::open(
    std::filesystem::path file, std::size_t max_connections,
    std::chrono::milliseconds acquire_timeout) {
  using R = Result<std::shared_ptr<ConnectionPool>>;
  std::shared_ptr<ConnectionPool> pool(
      new ConnectionPool(std::move(file), max_connections, acquire_timeout));
  auto first = Connection::open(pool->file_, false);
  if (!first.is_ok()) return R::error(first.message());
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
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(connection));
    }
    if (open_ < max_) break;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        !closed_) {
      return R::error(kTimedOut);
    }
  }
  // Opening takes a while; others may use the pool meanwhile.
  ++open_;
  lock.unlock();
  auto opened = Connection::open(file_, false);
  if (!opened.is_ok()) {
    lock.lock();
    --open_;
    changed_.notify_all();
    return R::error(opened.message());
  }
  return Lease(this, std::move(opened.value()));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection) {
  // A transaction left open by one call would keep its locks while the connection sits idle,
  // and the next call on it would run inside that transaction.
  if (sqlite3_get_autocommit(connection->handle()) == 0) {
    (void)connection->exec("ROLLBACK");
    // One that cannot be rolled back is not lent out again.
    if (sqlite3_get_autocommit(connection->handle()) == 0) connection.reset();
  }
  std::lock_guard lock(mutex_);
  if (!connection) {
    --open_;
  } else if (closed_) {
    connection.reset();
    --open_;
  } else {
    idle_.push_back(std::move(connection));
  }
  changed_.notify_all();
}

void ConnectionPool::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  open_ -= idle_.size();
  idle_.clear();
  changed_.notify_all();
  changed_.wait(lock, [&] { return open_ == 0; });
}

}  // namespace quillet
