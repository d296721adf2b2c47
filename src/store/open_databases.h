#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "store/connection_pool.h"
#include "store/file_identity.h"

namespace quillet {

struct DatabaseLimits {
  // Idle databases kept open besides the program's own; beyond this the least recently used is
  // closed, and its next statement opens it again.
  std::size_t open = 8;
  // Names remembered at all; beyond this the least recently used one without an open pool is
  // forgotten, and a statement on it is told to load it first.
  std::size_t remembered = 256;
};

// The text for a statement on a database whose file was deleted or replaced after it was loaded.
std::string vanished_file_error(const std::string& db, bool write);

// The databases the page has loaded, by connection string. Each open one costs descriptors and
// memory, so only a few idle ones stay open; the program's own ("pinned") stay open always.
class OpenDatabases {
 public:
  // Opens `db` again after the bound closed it: a pool on the file with identity `loaded`, an
  // empty pool when that file is no longer at its path, or an error text.
  using Reopen = std::function<Result<std::shared_ptr<ConnectionPool>>(const std::string& db,
                                                                       const FileIdentity& loaded)>;

  OpenDatabases(DatabaseLimits limits, Reopen reopen);
  OpenDatabases(const OpenDatabases&) = delete;
  OpenDatabases& operator=(const OpenDatabases&) = delete;

 private:
  struct Entry;

 public:
  // One statement's hold on a database: its pool is not closed by the bound meanwhile.
  class Use {
   public:
    Use(OpenDatabases* owner, Entry* entry, std::shared_ptr<ConnectionPool> pool)
        : owner_(owner), entry_(entry), pool_(std::move(pool)) {}
    Use(Use&& other) noexcept;
    Use& operator=(Use&&) = delete;
    ~Use();

    ConnectionPool& pool() const { return *pool_; }
    // The pool's file has gone: every later statement is told so until the next load.
    void vanished();

   private:
    OpenDatabases* owner_;
    Entry* entry_;
    std::shared_ptr<ConnectionPool> pool_;
  };

  // Stores a freshly loaded pool under `db`, replacing what was there.
  void store(const std::string& db, std::shared_ptr<ConnectionPool> pool, bool pinned);
  // Whether `db` holds an open pool on the file with identity `file`.
  bool holds(const std::string& db, const FileIdentity& file);
  // The pool of `db` for one statement (`write` picks the wording for a vanished file).
  Result<Use> use(const std::string& db, bool write);
  // Closes `db`, or every database; statements on them fail until the next load.
  Outcome close(const std::optional<std::string>& db);

  // How many pools are open now (for tests and benchmarks).
  std::size_t open_count();
  // How many names are remembered now.
  std::size_t remembered_count();

 private:
  enum class State { Open, Evicted, Closed, Vanished };
  struct Entry {
    State state = State::Open;
    std::shared_ptr<ConnectionPool> pool;  // only while open
    FileIdentity file;                     // the file it was loaded on
    bool pinned = false;
    std::size_t users = 0;
    std::uint64_t last_use = 0;
    std::uint64_t generation = 0;  // changes with every change of state or pool
  };
  using Dropped = std::vector<std::shared_ptr<ConnectionPool>>;

  // With the lock held: evicts and forgets beyond the limits; the caller drops the pools
  // returned once the lock is released.
  Dropped trim();
  Result<Use> reopen(std::unique_lock<std::mutex>& lock, const std::string& db, Entry& entry,
                     bool write, Dropped& dropped);
  void release(Entry* entry);
  void mark_vanished(Entry* entry, const std::shared_ptr<ConnectionPool>& pool);

  const DatabaseLimits limits_;
  const Reopen reopen_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace quillet
