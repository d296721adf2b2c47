/*
 * Checks how OpenDatabases bounds the pools it keeps open. The fixture builds real pools over
 * files in a temporary folder and gives OpenDatabases a reopen function that counts, per name,
 * each time a closed pool had to be opened again. Going by these tests, the first DatabaseLimits
 * value caps the open unpinned pools and the second caps the remembered names. A use marks a
 * database as recently used, and a pool that is in use or pinned is not closed to meet the cap.
 */
#include "store/open_databases.h"

#include <gtest/gtest.h>

#include <map>

#include "store/store_fixture.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;

// Real pools on real files; the reopen function counts how often the bound made it reopen one.
class Bound : public ::testing::Test {
 protected:
  std::shared_ptr<ConnectionPool> pool(const std::string& name) {
    const auto path = temp.path() / name;
    // Each file gets one table when it is first made, so the pool opens an existing database.
    if (!std::filesystem::exists(path)) testing::RawDb(path).exec("CREATE TABLE t (x)");
    auto opened = ConnectionPool::open(path, 2, 1000ms);
    EXPECT_TRUE(opened.is_ok()) << opened.message();
    return opened.value();
  }
  OpenDatabases make(DatabaseLimits limits) {
    return OpenDatabases(limits, [this](const std::string& db, const FileIdentity&) {
      ++reopened[db];
      return Result<std::shared_ptr<ConnectionPool>>(pool(db));
    });
  }
  // Takes and gives back a hold on `db`; false when that failed.
  static bool touch(OpenDatabases& dbs, const std::string& db) {
    return dbs.use(db, false).is_ok();
  }

  testing::TempDir temp;
  std::map<std::string, int> reopened;
};

TEST_F(Bound, TheLeastRecentlyUsedIdleOneIsClosedAndReopensOnItsNextUse) {
  // Stores a and b, then uses a. Storing c makes three open against a limit of two, so b, the
  // least recently used, is closed. Using a needs no reopen, b reopens once, and reopening b
  // closes another pool, so the count stays at two.
  auto dbs = make({2, 100});
  for (const char* db : {"a", "b"}) dbs.store(db, pool(db), false);
  ASSERT_TRUE(touch(dbs, "a"));  // now b is the least recently used
  dbs.store("c", pool("c"), false);
  EXPECT_EQ(dbs.open_count(), 2u);
  ASSERT_TRUE(touch(dbs, "a"));
  EXPECT_EQ(reopened["a"], 0);
  ASSERT_TRUE(touch(dbs, "b"));
  EXPECT_EQ(reopened["b"], 1);
  EXPECT_EQ(dbs.open_count(), 2u);
}

TEST_F(Bound, OneInUseIsNeverClosedAndIsClosedOnceItsStatementEnds) {
  auto dbs = make({1, 100});
  dbs.store("a", pool("a"), false);
  // The Use is kept alive on the heap until reset(), so a counts as in use when b is stored.
  auto held = std::make_unique<Result<OpenDatabases::Use>>(dbs.use("a", false));
  ASSERT_TRUE(held->is_ok());
  dbs.store("b", pool("b"), false);
  // a is busy, so b (idle, though newer) is the one closed.
  EXPECT_EQ(dbs.open_count(), 1u);
  ASSERT_TRUE(held->value().pool().acquire().is_ok());
  EXPECT_EQ(reopened["a"], 0);
  held.reset();
  EXPECT_EQ(dbs.open_count(), 1u);
  // b was closed as soon as it was stored, so touching it is its first reopen.
  ASSERT_TRUE(touch(dbs, "b"));
  EXPECT_EQ(reopened["b"], 1);
}

TEST_F(Bound, ThePinnedOnesStayOpenAndDoNotCount) {
  auto dbs = make({1, 100});
  // Pinned by the true flag. With a limit of one, storing four more leaves two open: the pinned
  // one plus one other.
  dbs.store("own", pool("own"), true);
  for (const char* db : {"a", "b", "c", "d"}) dbs.store(db, pool(db), false);
  EXPECT_EQ(dbs.open_count(), 2u);
  ASSERT_TRUE(touch(dbs, "own"));
  EXPECT_EQ(reopened["own"], 0);
}

TEST_F(Bound, NamesBeyondTheRememberedOnesAreForgottenOldestFirst) {
  // Five names against three remembered, so a and b are forgotten and a use of a fails as if a had
  // never been stored.
  auto dbs = make({1, 3});
  for (const char* db : {"a", "b", "c", "d", "e"}) dbs.store(db, pool(db), false);
  EXPECT_EQ(dbs.remembered_count(), 3u);
  const auto gone = dbs.use("a", false);
  ASSERT_FALSE(gone.is_ok());
  EXPECT_EQ(gone.message(), "database a not loaded");
  for (const char* db : {"c", "d", "e"}) EXPECT_TRUE(touch(dbs, db)) << db;
}

TEST_F(Bound, ACloseHoldsEvenForOneTheBoundHadClosed) {
  auto dbs = make({1, 100});
  for (const char* db : {"a", "b"}) dbs.store(db, pool(db), false);
  // a was already closed by the bound when b came in. Closing it explicitly still makes later uses
  // fail instead of reopening it.
  ASSERT_TRUE(dbs.close("a").is_ok());
  const auto after = dbs.use("a", false);
  ASSERT_FALSE(after.is_ok());
  EXPECT_EQ(after.message(), "attempted to acquire a connection on a closed pool");
  EXPECT_EQ(reopened["a"], 0);
  EXPECT_EQ(dbs.close("x").message(), "database x not loaded");
}

TEST_F(Bound, AFileGoneWhileClosedForTheBoundIsReportedAsGone) {
  // A reopen that yields an empty pointer stands for a file that is gone; the error then depends
  // on whether the use was for writing.
  OpenDatabases dbs({1, 100}, [](const std::string&, const FileIdentity&) {
    return Result<std::shared_ptr<ConnectionPool>>(std::shared_ptr<ConnectionPool>());
  });
  for (const char* db : {"a", "b"}) dbs.store(db, pool(db), false);
  for (bool write : {true, false}) {
    const auto gone = dbs.use("a", write);
    ASSERT_FALSE(gone.is_ok());
    EXPECT_EQ(gone.message(), vanished_file_error("a", write));
  }
}

}  // namespace
}  // namespace quillet
