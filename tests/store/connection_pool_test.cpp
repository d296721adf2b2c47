/*
 * Exercises ConnectionPool, which lends Lease objects over a fixed number of connections to one
 * file. Once all connections are lent, acquire() waits up to the pool's timeout. Dropping a Lease
 * hands its connection back, wakes a waiter and leaves no transaction open. close() blocks until
 * leases return, after which every acquire fails, and a pool that finds its file deleted or
 * replaced reports vanished() and lends nothing more.
 */
#include "store/connection_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>

#include "store/store_fixture.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;

class Pool : public ::testing::Test {
 protected:
  void SetUp() override { testing::RawDb(temp.path() / "db").exec("CREATE TABLE t (x)"); }
  std::shared_ptr<ConnectionPool> open(std::size_t size, std::chrono::milliseconds timeout) {
    auto pool = ConnectionPool::open(temp.path() / "db", size, timeout);
    EXPECT_TRUE(pool.is_ok()) << pool.message();
    return pool.value();
  }
  testing::TempDir temp;
};

TEST_F(Pool, WaitForAFreeConnectionIsBounded) {
  auto pool = open(1, 50ms);
  auto held = pool->acquire();
  ASSERT_TRUE(held.is_ok());
  auto second = pool->acquire();
  ASSERT_FALSE(second.is_ok());
  EXPECT_EQ(second.message(), "pool timed out while waiting for an open connection");
}

TEST_F(Pool, AReturnedConnectionServesTheNextWaiter) {
  auto pool = open(1, 5000ms);
  // The lease is held in a unique_ptr so reset() can return the connection at a chosen moment
  // while the waiter blocks.
  auto held = std::make_unique<ConnectionPool::Lease>(std::move(pool->acquire().value()));
  auto waiter = std::async(std::launch::async, [&] { return pool->acquire().is_ok(); });
  // A waiter still unanswered after 50 ms is blocked, not failed; the 5000 ms timeout leaves it
  // room to be served after the reset.
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  held.reset();
  EXPECT_TRUE(waiter.get());
}

TEST_F(Pool, CloseWaitsForLeasesThenRefusesNewOnes) {
  auto pool = open(2, 1000ms);
  auto held = std::make_unique<ConnectionPool::Lease>(std::move(pool->acquire().value()));
  // close runs on another thread because it blocks until the held lease comes back.
  auto closing = std::async(std::launch::async, [&] { pool->close(); });
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);
  held.reset();
  closing.get();
  auto after = pool->acquire();
  ASSERT_FALSE(after.is_ok());
  EXPECT_EQ(after.message(), "attempted to acquire a connection on a closed pool");
}

TEST_F(Pool, AConnectionComesBackWithoutItsOpenTransaction) {
  auto pool = open(1, 1000ms);
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.is_ok());
    ASSERT_TRUE(lease.value()->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (1)").is_ok());
  }
  // No busy timeout here: a write lock still held fails at once.
  testing::RawDb other(temp.path() / "db");
  other.exec("INSERT INTO t VALUES (2)");
  // Only row 2 exists, so the pool rolled back the uncommitted 1 when the lease was dropped.
  EXPECT_EQ(other.rows("SELECT x FROM t"), std::vector<std::string>{"2"});
  auto again = pool->acquire();
  ASSERT_TRUE(again.is_ok());
  EXPECT_EQ(sqlite3_get_autocommit(again.value()->handle()), 1);
}

TEST_F(Pool, OnceItsFileIsDeletedOrReplacedItLendsNoConnection) {
  namespace fs = std::filesystem;
  const auto file = temp.path() / "db";
  const auto remove = [&] {
    // The side files go too, so the database created next starts without a leftover log.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"deleted", remove},
      {"replaced",
       [&] {
         testing::RawDb(temp.path() / "other").exec("CREATE TABLE u (y)");
         remove();
         // A different database is renamed over the path: it has the same name, but the pool never
         // opened this file.
         fs::rename(temp.path() / "other", file);
       }},
  };
  for (const auto& [change, apply] : changes) {
    // The idle connection is checked when it is lent; with one held, a new one is opened.
    for (const bool one_held : {false, true}) {
      remove();
      testing::RawDb(file).exec("CREATE TABLE t (x)");
      auto pool = open(2, 1000ms);
      std::optional<Result<ConnectionPool::Lease>> held;
      if (one_held) held.emplace(pool->acquire());
      apply();
      auto after = pool->acquire();
      ASSERT_FALSE(after.is_ok()) << change << one_held;
      EXPECT_EQ(after.message(), "the database file was deleted or replaced while open");
      EXPECT_TRUE(pool->vanished()) << change << one_held;
      held.reset();
      // Even with the held lease back, the pool keeps refusing once it has seen the file vanish.
      EXPECT_FALSE(pool->acquire().is_ok()) << change << one_held;
    }
  }
}

TEST_F(Pool, FileThatCannotBeOpenedFailsAtOnce) {
  auto pool = ConnectionPool::open(temp.path() / "missing" / "db", 2, 1000ms);
  ASSERT_FALSE(pool.is_ok());
  // Code 14 is SQLITE_CANTOPEN, reported by open itself because the parent folder is missing.
  EXPECT_EQ(pool.message(),
            "error returned from database: (code: 14) unable to open database file");
}

}  // namespace
}  // namespace quillet
