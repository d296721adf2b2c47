#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <vector>

#include "store/bridge_fixture.h"

namespace quillet {
namespace {

using nlohmann::json;

std::size_t open_descriptors() {
  std::size_t count = 0;
  // Only the number of entries matters; the iterator's own descriptor is counted alike in both
  // measurements.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

std::string name(int i) {
  return "sqlite:n" + std::to_string(i) + ".db";
}

class BridgeBound : public testing::BridgeFixture {
 protected:
  BridgeBound() : BridgeFixture(DatabaseLimits{3, 50}) {}
};

TEST_F(BridgeBound, ManyNamesLeaveFewDescriptorsOpenAndTheProgramsOwnDatabaseWorking) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  const auto before = open_descriptors();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(load(name(i)), "ok \"" + name(i) + "\"");
  // Three descriptors (file, log, shared memory) for each of at most three other databases.
  EXPECT_LE(open_descriptors(), before + 9);
  EXPECT_LE(bridge.open_databases(), 4u);
  // Statements at once need connections of their own, hence descriptors.
  std::vector<std::future<BridgeReply>> writes;
  for (int i = 0; i < 4; ++i) {
    writes.push_back(start("execute", {{"db", "sqlite:todo.db"},
                                       {"query", "INSERT INTO settings VALUES ($1, 'v')"},
                                       {"values", {std::to_string(i)}}}));
  }
  // Each insert changes one row, and the count of 4 below shows none was lost.
  for (auto& write : writes) EXPECT_TRUE(testing::text(write.get()).starts_with("ok [1,"));
  EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
  EXPECT_EQ(select("SELECT count(*) AS n FROM settings"), "ok [{\"n\":4}]");
}

TEST_F(BridgeBound, ADatabaseClosedForTheBoundWorksOnAsIfItHadStayedOpen) {
  ASSERT_EQ(load("sqlite:a.db"), "ok \"sqlite:a.db\"");
  ASSERT_EQ(exec("CREATE TABLE t (x)", json::array(), "sqlite:a.db"), "ok [0,0]");
  for (int i = 0; i < 10; ++i) ASSERT_EQ(load(name(i)), "ok \"" + name(i) + "\"");
  // Ten other loads closed a.db's pool, yet this insert lands in the table made before, so the
  // same file was reopened.
  EXPECT_EQ(exec("INSERT INTO t VALUES (7)", json::array(), "sqlite:a.db"), "ok [1,1]");
  EXPECT_EQ(select("SELECT x FROM t", json::array(), "sqlite:a.db"), "ok [{\"x\":7}]");
}

TEST_F(BridgeBound, CloseStillEndsStatementsOnADatabaseTheBoundHadClosed) {
  ASSERT_EQ(load("sqlite:a.db"), "ok \"sqlite:a.db\"");
  for (int i = 0; i < 10; ++i) ASSERT_EQ(load(name(i)), "ok \"" + name(i) + "\"");
  EXPECT_EQ(call("close", json::object()), "ok true");
  for (const auto& db : {std::string("sqlite:a.db"), name(9)}) {
    EXPECT_EQ(select("SELECT 1", json::array(), db),
              "error attempted to acquire a connection on a closed pool");
  }
  ASSERT_EQ(load("sqlite:a.db"), "ok \"sqlite:a.db\"");
  EXPECT_EQ(select("SELECT 1 AS one", json::array(), "sqlite:a.db"), "ok [{\"one\":1}]");
}

TEST_F(BridgeBound, AForgottenNameIsToldToLoadAgain) {
  // Sixty loads push name(0) out of what the bridge remembers, so it reports not loaded rather
  // than reopening the file.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(load(name(i)), "ok \"" + name(i) + "\"");
  EXPECT_EQ(select("SELECT 1", json::array(), name(0)),
            "error database " + name(0) + " not loaded");
  ASSERT_EQ(load(name(0)), "ok \"" + name(0) + "\"");
  EXPECT_EQ(select("SELECT 1 AS one", json::array(), name(0)), "ok [{\"one\":1}]");
}

}  // namespace
}  // namespace quillet
