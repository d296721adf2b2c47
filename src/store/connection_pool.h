#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "base/outcome.h"
#include "store/data_version.h"
#include "store/file_identity.h"
#include "store/sqlite_connection.h"

namespace quillet {

// A bounded pool of connections to one database file: the file the path named when the pool
// opened. Once that file is deleted or replaced at the path, the pool lends no connection again.
class ConnectionPool {
 public:
  // A connection taken from the pool; goes back when the lease ends.
  class Lease {
   public:
    Lease(ConnectionPool* pool, std::unique_ptr<Connection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection_) pool_->give_back(std::move(connection_));
    }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  // Opens the first connection at once, so that a file that cannot be opened fails here.
  static Result<std::shared_ptr<ConnectionPool>> open(std::filesystem::path file,
                                                      std::size_t max_connections,
                                                      std::chrono::milliseconds acquire_timeout);

  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Waits up to the acquire timeout for a free connection, opening one while below the limit.
  // Fails, and marks the pool vanished, when the pool's file is no longer at its path.
  Result<Lease> acquire();

  // Waits for leased connections to come back, then closes all; later acquires fail.
  void close();

  // The file the pool's connections use.
  const FileIdentity& identity() const { return identity_; }

  // Tells this pool apart from every other pool of the process, also one later opened on the
  // same file: data versions are comparable only within one pool.
  std::uint64_t serial() const { return serial_; }
  // The file's data version now (data_version.h); it moves with every commit, the pool's own
  // included.
  Result<std::int64_t> data_version() { return watch_.read(identity_); }

  // Whether the pool's file has gone from its path; checked by acquire and by `gone`.
  bool vanished() const;
  // True when `connection`'s file is no longer at the path: the pool is then marked vanished and
  // lends no connection again.
  bool gone(const Connection& connection);

 private:
  ConnectionPool(std::filesystem::path file, std::size_t max_connections,
                 std::chrono::milliseconds acquire_timeout)
      : file_(std::move(file)),
        max_(max_connections),
        timeout_(acquire_timeout),
        serial_(next_serial()),
        watch_(file_) {}
  static std::uint64_t next_serial();
  void give_back(std::unique_ptr<Connection> connection);
  Result<Lease> open_another(std::unique_lock<std::mutex>& lock);
  // With the lock held: no connection is lent again; returns the idle ones to close.
  std::vector<std::unique_ptr<Connection>> mark_vanished();

  const std::filesystem::path file_;
  FileIdentity identity_;
  const std::size_t max_;
  const std::chrono::milliseconds timeout_;
  const std::uint64_t serial_;
  DataVersionWatch watch_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;  // idle + leased + being opened
  bool closed_ = false;
  bool vanished_ = false;
};

}  // namespace quillet
