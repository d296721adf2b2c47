/*
 * Keeps one entry per loaded connection string, with its pool, state, use count and last use, and
 * bounds how many unpinned pools stay open and how many names are remembered. use() hands out a
 * Use that counts as a user until it is destroyed, so trim() never evicts a pool a statement
 * holds, and an evicted entry is opened again through the Reopen callback on its next use. Every
 * change of state or pool bumps the entry's generation, which lets reopen() see what happened
 * while it ran unlocked.
 */
#include "store/open_databases.h"

#include <utility>

namespace quillet {
namespace {

constexpr const char* kClosed = "attempted to acquire a connection on a closed pool";

}  // namespace

// Only writes get the sentence that this change was not saved; reads get the shorter text.
std::string vanished_file_error(const std::string& db, bool write) {
  // What was saved before the file went is gone with it; the page may only learn that from us.
  return "the file of database " + db + " was deleted or replaced while open; " +
         (write ? "this change was not saved (changes saved before it went with the old file); "
                : "") +
         "load it again to start a new file";
}

OpenDatabases::OpenDatabases(DatabaseLimits limits, Reopen reopen)
    : limits_(limits), reopen_(std::move(reopen)) {}

// Nulling the source's owner keeps the moved-from Use from releasing the entry a second time in
// its destructor.
OpenDatabases::Use::Use(Use&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      entry_(other.entry_),
      pool_(std::move(other.pool_)) {}

// The entry pointer stays valid while users is above zero: trim only forgets entries with no
// users, and std::map never moves its elements.
OpenDatabases::Use::~Use() {
  if (owner_ != nullptr) owner_->release(entry_);
}

void OpenDatabases::Use::vanished() {
  owner_->mark_vanished(entry_, pool_);
}

void OpenDatabases::store(const std::string& db, std::shared_ptr<ConnectionPool> pool,
                          bool pinned) {
  // Declared before the lock so the replaced and trimmed pools are destroyed only after the mutex
  // is unlocked.
  Dropped dropped;
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[db];
  // A replaced pool closes its connections once the statements still using it finish.
  if (entry.pool) dropped.push_back(std::move(entry.pool));
  entry.file = pool->identity();
  entry.pool = std::move(pool);
  entry.state = State::Open;
  entry.pinned = pinned;
  entry.last_use = ++clock_;
  // The bump makes a reopen() running unlocked for this name discard its own result and take this
  // pool.
  ++entry.generation;
  for (auto& pool : trim()) dropped.push_back(std::move(pool));
}

bool OpenDatabases::holds(const std::string& db, const FileIdentity& file) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(db);
  // A pool that reports its file vanished is not held, even when the identity matches.
  return it != entries_.end() && it->second.state == State::Open && it->second.file == file &&
         !it->second.pool->vanished();
}

Result<OpenDatabases::Use> OpenDatabases::use(const std::string& db, bool write) {
  Dropped dropped;  // released after the lock
  std::unique_lock lock(mutex_);
  const auto it = entries_.find(db);
  if (it == entries_.end()) return Result<Use>::error("database " + db + " not loaded");
  Entry& entry = it->second;
  // Every lookup, failed ones too, refreshes last_use, so a name that keeps being asked for is the
  // last one trim forgets.
  entry.last_use = ++clock_;
  switch (entry.state) {
    case State::Open:
      ++entry.users;
      return Use(this, &entry, entry.pool);
    case State::Closed:
      return Result<Use>::error(kClosed);
    case State::Vanished:
      return Result<Use>::error(vanished_file_error(db, write));
    case State::Evicted:
      break;
  }
  // Only Evicted entries get here; they are opened again on the file identity they were loaded on.
  return reopen(lock, db, entry, write, dropped);
}

Result<OpenDatabases::Use> OpenDatabases::reopen(std::unique_lock<std::mutex>& lock,
                                                 const std::string& db, Entry& entry, bool write,
                                                 Dropped& dropped) {
  // Counted as a user meanwhile, so the entry is not forgotten while the file opens.
  ++entry.users;
  const auto generation = entry.generation;
  const FileIdentity file = entry.file;
  // The callback runs without the mutex, so other statements are not blocked while a file opens.
  lock.unlock();
  auto reopened = reopen_(db, file);
  lock.lock();
  if (entry.generation != generation) {
    // A load, a close or another statement's reopening came first: go by what it left.
    --entry.users;
    // A pool this call opened but cannot use is dropped once the lock is released.
    if (reopened.is_ok() && reopened.value()) dropped.push_back(std::move(reopened.value()));
    if (entry.state == State::Open) {
      ++entry.users;
      return Use(this, &entry, entry.pool);
    }
    return Result<Use>::error(entry.state == State::Closed ? kClosed
                                                           : vanished_file_error(db, write));
  }
  // On an error the entry stays Evicted with its generation unchanged, so the next statement tries
  // to reopen it again.
  if (!reopened.is_ok()) {
    --entry.users;
    return Result<Use>::error(reopened.message());
  }
  ++entry.generation;
  // An empty pool marks the entry Vanished, so later statements fail at once instead of reopening.
  if (!reopened.value()) {
    --entry.users;
    entry.state = State::Vanished;
    return Result<Use>::error(vanished_file_error(db, write));
  }
  entry.state = State::Open;
  entry.pool = std::move(reopened.value());
  for (auto& pool : trim()) dropped.push_back(std::move(pool));
  return Use(this, &entry, entry.pool);
}

Outcome OpenDatabases::close(const std::optional<std::string>& db) {
  // Names are gathered first, then each is closed under its own short lock, so a pool's close,
  // which waits on running statements, never holds the mutex.
  std::vector<std::string> targets;
  if (db) {
    targets.push_back(*db);
  } else {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) targets.push_back(entry.first);
  }
  for (const auto& target : targets) {
    std::shared_ptr<ConnectionPool> pool;
    {
      std::lock_guard lock(mutex_);
      const auto it = entries_.find(target);
      // An unknown name ends the loop with an error; targets before it stay closed.
      if (it == entries_.end()) return Outcome::error("database " + target + " not loaded");
      pool = std::move(it->second.pool);
      it->second.state = State::Closed;
      ++it->second.generation;
    }
    // Waits for the statements still running on it.
    if (pool) pool->close();
  }
  return Outcome::ok();
}

std::size_t OpenDatabases::open_count() {
  std::lock_guard lock(mutex_);
  std::size_t open = 0;
  for (const auto& entry : entries_) open += entry.second.state == State::Open ? 1 : 0;
  return open;
}

std::size_t OpenDatabases::remembered_count() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void OpenDatabases::release(Entry* entry) {
  Dropped dropped;
  std::lock_guard lock(mutex_);
  --entry->users;
  // Trimming waits for the last user, since trim skips busy entries; one that went over the bound
  // while in use is closed here.
  if (entry->users == 0) dropped = trim();
}

void OpenDatabases::mark_vanished(Entry* entry, const std::shared_ptr<ConnectionPool>& pool) {
  Dropped dropped;
  std::lock_guard lock(mutex_);
  // A load may have put a pool on the new file there already.
  if (entry->state != State::Open || entry->pool != pool) return;
  dropped.push_back(std::move(entry->pool));
  entry->state = State::Vanished;
  ++entry->generation;
}

// Example: with open = 8 and nine idle unpinned Open entries, the one with the smallest last_use
// becomes Evicted; pinned entries are neither counted nor evicted.
OpenDatabases::Dropped OpenDatabases::trim() {
  Dropped dropped;
  const auto evictable = [](const Entry& e) {
    return e.state == State::Open && !e.pinned && e.users == 0;
  };
  std::size_t open = 0;
  for (const auto& [name, entry] : entries_) open += entry.state == State::Open && !entry.pinned;
  while (open > limits_.open) {
    Entry* oldest = nullptr;
    for (auto& [name, entry] : entries_) {
      if (evictable(entry) && (!oldest || entry.last_use < oldest->last_use)) oldest = &entry;
    }
    // The rest are busy: they are closed once their statements end.
    if (oldest == nullptr) break;
    dropped.push_back(std::move(oldest->pool));
    oldest->state = State::Evicted;
    ++oldest->generation;
    --open;
  }
  // Every entry counts against remembered, but only ones not Open and with no users are erased,
  // oldest first; when none qualify the map stays over the bound.
  while (entries_.size() > limits_.remembered) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const Entry& e = it->second;
      if (e.state != State::Open && e.users == 0 &&
          (oldest == entries_.end() || e.last_use < oldest->second.last_use)) {
        oldest = it;
      }
    }
    if (oldest == entries_.end()) break;
    entries_.erase(oldest);
  }
  return dropped;
}

}  // namespace quillet
