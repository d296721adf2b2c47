/*
 * Drives DatabaseBridge through BridgeFixture's call, load, exec and select helpers, which send an
 * operation with JSON arguments and return the reply as text: "ok" or "error", then the JSON
 * result or message. A call returns before its work is done and answers through a callback from a
 * worker. load migrates a sqlite: database once, with MigrationRegistry claims keeping concurrent
 * loads in step. execute and select run one statement with bound values on a pooled connection,
 * and close ends statements until the next load.
 */
#include "store/database_bridge.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "store/bridge_fixture.h"

namespace quillet {
namespace {

using nlohmann::json;
using testing::RawDb;

using testing::text;

using Bridge = testing::BridgeFixture;

TEST_F(Bridge, LoadReturnsTheStringAndMigratesOnlyOnce) {
  EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
  // Deleting the migration rows reports 2 changes, one per built-in migration.
  EXPECT_TRUE(exec("DELETE FROM _schema_migrations").starts_with("ok [2,"));
  // A second load does not migrate again, so nothing puts the row back.
  EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
  // A count of 0 shows the second load neither reran nor re-recorded the migrations.
  EXPECT_EQ(select("SELECT count(*) AS n FROM _schema_migrations"), "ok [{\"n\":0}]");
}

TEST_F(Bridge, ConcurrentLoadsMigrateOnceAndEachFindsTheSchemaReady) {
  std::vector<std::future<BridgeReply>> loads;
  for (int i = 0; i < 6; ++i) loads.push_back(start("load", {{"db", "sqlite:todo.db"}}));
  for (auto& f : loads) EXPECT_EQ(text(f.get()), "ok \"sqlite:todo.db\"");
  // Two migration rows and an empty tasks table show migrations ran once and each load waited for
  // them to finish.
  EXPECT_EQ(select("SELECT count(*) AS n FROM _schema_migrations"), "ok [{\"n\":2}]");
  EXPECT_EQ(select("SELECT count(*) AS n FROM tasks"), "ok [{\"n\":0}]");
}

TEST(BridgeFirstStart, ConcurrentLoadsOfAFileThatDoesNotExistYetAllSucceed) {
  // The race is in creating the file, so every round starts from an empty data folder.
  for (int round = 0; round < 20; ++round) {
    testing::TempDir temp;
    testing::FakeUserDirs dirs{temp.path()};
    MigrationRegistry migrations;
    migrations.add("sqlite:todo.db", builtin_migrations());
    DatabaseBridge bridge{migrations, DataFolder(dirs, "com.quillhaus.app"), 4};
    std::vector<std::future<BridgeReply>> loads;
    for (int i = 0; i < 4; ++i) {
      auto promise = std::make_shared<std::promise<BridgeReply>>();
      loads.push_back(promise->get_future());
      // Each reply goes to its own promise, so all four loads are in flight before any is awaited.
      bridge.call("load", {{"db", "sqlite:todo.db"}},
                  [promise](BridgeReply reply) { promise->set_value(reply); });
    }
    for (auto& load : loads)
      ASSERT_EQ(text(load.get()), "ok \"sqlite:todo.db\"") << "round " << round;
  }
}

TEST_F(Bridge, CallsReturnBeforeTheWorkIsDone) {
  // While this claim is held, a load waits on its worker for the migration lock.
  auto held = std::make_unique<MigrationRegistry::Claim>(migrations.claim("sqlite:todo.db"));
  auto reply = start("load", {{"db", "sqlite:todo.db"}});
  // Timing out here shows start got control back while the load was still blocked on its worker.
  EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  held.reset();
  EXPECT_EQ(text(reply.get()), "ok \"sqlite:todo.db\"");
}

TEST_F(Bridge, StatementResults) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // Each case holds the op, SQL with $N placeholders, JSON values bound in order, and the expected
  // reply; a trailing * compares only the text before it.
  struct Case {
    const char* op;
    const char* query;
    json values;
    const char* expected;
  };
  // Cases run in order on one database, each relying on the earlier ones. execute replies [rows
  // changed, last insert id] and select replies an array of row objects. Traced through: group 1
  // and task 1 are inserted, and the UPDATE of id 99 changes 0 rows. A JSON 5 is bound as a float,
  // so the settings value reads back as the text "5.0". A duplicate group name fails with extended
  // code 2067 and a missing group with 787, and deleting group 1 leaves the task's group_id null.
  const Case cases[] = {
      {"execute",
       "INSERT INTO task_groups (name, color) VALUES ($1, $2)",
       {"工作", "#ff0000"},
       "ok [1,1]"},
      {"execute",
       "INSERT INTO tasks (content, due_date, group_id) VALUES ($1, $2, $3)",
       {"a", "2026-12-12", 1},
       "ok [1,1]"},
      {"execute", "UPDATE tasks SET done = 1 WHERE id = $1", {99}, "ok [0,1]"},
      // A statement that changes no rows reports 0, not the count of an earlier one.
      {"execute", "CREATE TABLE extra (x)", json::array(), "ok [0,*"},
      {"select", "SELECT * FROM tasks WHERE id = $1", {2}, "ok []"},
      // An integer bound as a float still matches and stores as an integer.
      {"select",
       "SELECT id, group_id, typeof(group_id) AS t FROM tasks WHERE group_id IS $1",
       {1},
       "ok [{\"id\":1,\"group_id\":1,\"t\":\"integer\"}]"},
      {"execute", "INSERT INTO settings (key, value) VALUES ($1, $2)", {"n", 5}, "ok [1,1]"},
      {"select", "SELECT value FROM settings WHERE key = 'n'", json::array(),
       "ok [{\"value\":\"5.0\"}]"},
      {"execute",
       "INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = "
       "$2",
       {"n", "six"},
       "ok [1,*"},
      {"select", "SELECT value FROM settings WHERE key = 'n'", json::array(),
       "ok [{\"value\":\"six\"}]"},
      {"execute",
       "INSERT INTO task_groups (name) VALUES ($1)",
       {"工作"},
       "error error returned from database: (code: 2067) UNIQUE constraint failed: "
       "task_groups.name"},
      {"execute", "INSERT INTO tasks (content, due_date, group_id) VALUES ('b', 'd', 42)",
       json::array(),
       "error error returned from database: (code: 787) FOREIGN KEY constraint failed"},
      {"select", "SELECT * FROM missing_table", json::array(),
       "error error returned from database: (code: 1) no such table: missing_table"},
      {"execute", "DELETE FROM task_groups WHERE id = 1", json::array(), "ok [1,*"},
      {"select", "SELECT group_id FROM tasks", json::array(), "ok [{\"group_id\":null}]"},
  };
  for (const auto& c : cases) {
    const auto got =
        call(c.op, {{"db", "sqlite:todo.db"}, {"query", c.query}, {"values", c.values}});
    // The last inserted id is the running connection's own, so only an INSERT's is predictable.
    const std::string_view expected(c.expected);
    if (expected.ends_with('*')) {
      EXPECT_TRUE(got.starts_with(expected.substr(0, expected.size() - 1))) << got << "\n"
                                                                            << c.query;
    } else {
      EXPECT_EQ(got, expected) << c.query;
    }
  }
}

TEST_F(Bridge, ArgumentErrorsNameTheOperationAndKey) {
  // Each message names the operation and the offending key; an autoCreate of 0 is refused just
  // like a string.
  const std::tuple<const char*, json, const char*> cases[] = {
      {"load", json::object(), "error load: missing argument \"db\""},
      {"load", {{"db", 1}}, "error load: argument \"db\" must be a string"},
      {"load",
       {{"db", "sqlite:todo.db"}, {"options", 3}},
       "error load: argument \"options\" must be an object"},
      {"execute",
       {{"db", "sqlite:todo.db"}, {"values", json::array()}},
       "error execute: missing argument \"query\""},
      {"select",
       {{"db", "sqlite:todo.db"}, {"query", "SELECT 1"}},
       "error select: missing argument \"values\""},
      {"select",
       {{"db", "sqlite:todo.db"}, {"query", "SELECT 1"}, {"values", "x"}},
       "error select: argument \"values\" must be an array"},
      {"close", {{"db", false}}, "error close: argument \"db\" must be a string"},
      {"close", json::array(), "error close: arguments must be an object"},
      {"load",
       {{"db", "sqlite:todo.db"}, {"options", {{"autoCreate", "no"}}}},
       "error load: option \"autoCreate\" must be a boolean"},
      {"load",
       {{"db", "sqlite:todo.db"}, {"options", {{"autoCreate", 0}}}},
       "error load: option \"autoCreate\" must be a boolean"},
  };
  for (const auto& [op, args, expected] : cases) EXPECT_EQ(call(op, args), expected) << args;
  // An unknown operation makes call itself return false.
  EXPECT_FALSE(bridge.call("drop", json::object(), [](BridgeReply) {}));
  // A refused option creates nothing.
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Bridge, AutoCreateAbsentOrNullCreates) {
  // A null autoCreate, an empty options object, null options and true all create the file; only an
  // explicit false refuses.
  EXPECT_EQ(call("load", {{"db", "sqlite:a.db"}, {"options", {{"autoCreate", nullptr}}}}),
            "ok \"sqlite:a.db\"");
  EXPECT_EQ(call("load", {{"db", "sqlite:b.db"}, {"options", json::object()}}),
            "ok \"sqlite:b.db\"");
  EXPECT_EQ(call("load", {{"db", "sqlite:c.db"}, {"options", nullptr}}), "ok \"sqlite:c.db\"");
  EXPECT_EQ(call("load", {{"db", "sqlite:d.db"}, {"options", {{"autoCreate", true}}}}),
            "ok \"sqlite:d.db\"");
}

TEST_F(Bridge, AQueryTextHoldsExactlyOneStatement) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // Two statements, one statement followed by junk, and a second statement hidden after empty
  // separators and comments all count as more than one; text of only whitespace, comments and
  // semicolons counts as none.
  const std::pair<std::string, const char*> refused[] = {
      {"INSERT INTO settings VALUES ('a', '1'); INSERT INTO settings VALUES ('b', '2')",
       "error execute: the query holds more than one statement"},
      {"INSERT INTO settings VALUES ('a', '1'); garbage",
       "error execute: the query holds more than one statement"},
      {"INSERT INTO settings VALUES ('a', '1');; -- two\n /* more */ DELETE FROM settings",
       "error execute: the query holds more than one statement"},
      // SQLite would stop reading at the NUL byte and run the first part alone.
      {std::string("INSERT INTO settings VALUES ('a', '1')") + '\0' + "; DELETE FROM settings",
       "error execute: the query holds a NUL byte"},
      {"", "error execute: the query holds no statement"},
      {"  /* nothing */ -- at all\n ;", "error execute: the query holds no statement"},
  };
  for (const auto& [query, expected] : refused) {
    EXPECT_EQ(exec(query), expected) << query;
  }
  // select applies the same rule, naming its own operation in the message.
  EXPECT_EQ(select("SELECT 1; SELECT 2"), "error select: the query holds more than one statement");
  EXPECT_EQ(select("  -- nothing\n"), "error select: the query holds no statement");
  // Nothing of a refused text ran.
  EXPECT_EQ(select("SELECT count(*) AS n FROM settings"), "ok [{\"n\":0}]");

  // Separators and comments after the one statement are fine.
  EXPECT_EQ(exec("INSERT INTO settings VALUES ('a', '1'); -- done\n /* really */ ;;"), "ok [1,1]");
  EXPECT_EQ(select("SELECT key FROM settings;\n\t"), "ok [{\"key\":\"a\"}]");
}

TEST_F(Bridge, AnOpenTransactionEndsWithTheCallThatOpenedIt) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // The page's BEGIN would otherwise keep the write lock with its connection back in the pool.
  EXPECT_TRUE(exec("BEGIN IMMEDIATE").starts_with("ok [0,"));
  RawDb other(file());  // no busy timeout: a held lock fails at once
  // This insert succeeds at once only if the bridge ended the IMMEDIATE transaction when the
  // execute call returned.
  other.exec("INSERT INTO settings VALUES ('from', 'elsewhere')");
  EXPECT_EQ(select("SELECT key FROM settings"), "ok [{\"key\":\"from\"}]");
}

TEST_F(Bridge, ACallbackThatThrowsDoesNotEndTheProgram) {
  // One callback throws a standard exception and the other a plain int; neither may escape the
  // worker.
  bridge.call("load", {{"db", "sqlite:todo.db"}},
              [](BridgeReply) { throw std::runtime_error("the caller's own fault"); });
  bridge.call("select",
              {{"db", "sqlite:todo.db"}, {"query", "SELECT 1"}, {"values", json::array()}},
              [](BridgeReply) { throw 42; });
  // Later calls still answer, so the throws ended neither the program nor the bridge's workers.
  EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
  EXPECT_EQ(select("SELECT 1 AS one"), "ok [{\"one\":1}]");
}

TEST_F(Bridge, StatementsCannotReachFilesOutsideTheDataFolder) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  // outside.db is a real database lying outside the data folder, which the statements below try to
  // reach.
  const auto outside = temp.path() / "outside.db";
  RawDb(outside).exec("CREATE TABLE t (x)");
  // Its bytes are kept to prove afterward that nothing wrote to it.
  const std::string before = testing::read_bytes(outside);
  const auto copy = temp.path() / "copy.db";
  // ATTACH and DETACH are refused as not authorized. VACUUM INTO reports authorization denied,
  // because what is refused is the ATTACH it runs on the way.
  const std::pair<std::string, const char*> cases[] = {
      {"ATTACH DATABASE '" + outside.string() + "' AS o",
       "error error returned from database: (code: 23) not authorized"},
      {"ATTACH DATABASE 'file:" + outside.string() + "?mode=rw' AS o",
       "error error returned from database: (code: 23) not authorized"},
      {"ATTACH DATABASE '" + copy.string() + "' AS c",
       "error error returned from database: (code: 23) not authorized"},
      {"VACUUM INTO '" + copy.string() + "'",
       "error error returned from database: (code: 23) authorization denied"},
      {"VACUUM INTO 'file:" + copy.string() + "'",
       "error error returned from database: (code: 23) authorization denied"},
      {"DETACH DATABASE o", "error error returned from database: (code: 23) not authorized"},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(exec(query), expected) << query;
  // The refused ATTACH left no schema named o, so this finds no table rather than writing to the
  // outside file.
  EXPECT_EQ(exec("INSERT INTO o.t VALUES (1)"),
            "error error returned from database: (code: 1) no such table: o.t");
  EXPECT_EQ(testing::read_bytes(outside), before);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(BridgeMemory, NoStatementHandsSqliteAPointer) {
  // Registers a tokenizer at an address the page chose, then uses it: the host would jump there.
  // Run apart, since it crashes the process when it gets through.
  testing::TempDir temp;
  testing::FakeUserDirs dirs{temp.path()};
  const auto hijack_then_use = [&] {
    MigrationRegistry migrations;
    DatabaseBridge bridge{migrations, DataFolder(dirs, "com.quillhaus.app"), 1};
    auto run = [&](const char* op, const char* query, json values) {
      std::promise<BridgeReply> p;
      bridge.call(op, {{"db", "sqlite:x.db"}, {"query", query}, {"values", values}},
                  [&](BridgeReply r) { p.set_value(r); });
      return text(p.get_future().get());
    };
    std::promise<BridgeReply> loaded;
    bridge.call("load", {{"db", "sqlite:x.db"}}, [&](BridgeReply r) { loaded.set_value(r); });
    // Exit code 2 keeps a failed load apart from the two outcomes under test.
    if (!loaded.get_future().get().ok) std::_Exit(2);
    const auto hijack = run("select", "SELECT fts3_tokenizer('simple', $1) AS p", {"AAAAAAAA"});
    (void)run("execute", "CREATE VIRTUAL TABLE v USING fts3(x, tokenize=simple)", json::array());
    (void)run("execute", "INSERT INTO v VALUES ('some words')", json::array());
    // _Exit skips destructors and reports 0 only when the registration was refused.
    std::_Exit(hijack.starts_with("error ") ? 0 : 1);
  };
  // EXPECT_EXIT runs the lambda in a child process, so a crash ends only that child and fails the
  // test.
  EXPECT_EXIT(hijack_then_use(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Bridge, LoadFailures) {
  // Only sqlite: names are accepted, and with autoCreate false a missing file is reported rather
  // than created.
  EXPECT_EQ(call("load", {{"db", "mysql:todo.db"}}), "error invalid connection url: mysql:todo.db");
  EXPECT_EQ(call("load", {{"db", "sqlite:todo.db"}, {"options", {{"autoCreate", false}}}}),
            "error database sqlite:todo.db does not exist");
  // Neither failed load registered the name, so statements on it are refused.
  EXPECT_EQ(exec("SELECT 1"), "error database sqlite:todo.db not loaded");
}

TEST_F(Bridge, CloseEndsStatementsUntilTheNextLoad) {
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  ASSERT_EQ(call("load", {{"db", "sqlite:other.db"}}), "ok \"sqlite:other.db\"");
  // close with no db argument closes every loaded database, sqlite:other.db included.
  EXPECT_EQ(call("close", json::object()), "ok true");
  for (const char* db : {"sqlite:todo.db", "sqlite:other.db"}) {
    EXPECT_EQ(call("select", {{"db", db}, {"query", "SELECT 1"}, {"values", json::array()}}),
              "error attempted to acquire a connection on a closed pool");
  }
  // A close that names a database requires that name to be loaded.
  EXPECT_EQ(call("close", {{"db", "sqlite:missing.db"}}),
            "error database sqlite:missing.db not loaded");
  ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
  EXPECT_EQ(select("SELECT 1 AS one"), "ok [{\"one\":1}]");
}

TEST_F(Bridge, FailedMigrationLeavesNoPoolAndLaterLoadsTryAgain) {
  MigrationRegistry broken;
  // One Up migration whose SQL ends in invalid text, so migration 1 fails when executed.
  broken.add("sqlite:todo.db", {{1, "bad", MigrationKind::Up, "CREATE TABLE t (x); nonsense;"}});
  // A second bridge over the fixture's folder, using the broken registry.
  DatabaseBridge b(broken, DataFolder(dirs, "com.quillhaus.app"), 2);
  auto run = [&](const char* op, json args) {
    std::promise<BridgeReply> p;
    b.call(op, args, [&](BridgeReply r) { p.set_value(r); });
    return text(p.get_future().get());
  };
  EXPECT_EQ(run("load", {{"db", "sqlite:todo.db"}}),
            "error while executing migration 1: error returned from database: (code: 1) near "
            "\"nonsense\": syntax error");
  EXPECT_EQ(
      run("select", {{"db", "sqlite:todo.db"}, {"query", "SELECT 1"}, {"values", json::array()}}),
      "error database sqlite:todo.db not loaded");
  // Still pending: the next load runs it again rather than report a database without tables.
  EXPECT_EQ(run("load", {{"db", "sqlite:todo.db"}}),
            "error while executing migration 1: error returned from database: (code: 1) near "
            "\"nonsense\": syntax error");
}

TEST_F(Bridge, ALoadThatFoundTheFileLockedMigratesOnTheNextLoad) {
  std::filesystem::create_directories(file().parent_path());
  auto holder = std::make_unique<RawDb>(file());
  // The raw handle holds the write lock that the load's migrations need.
  holder->exec("PRAGMA journal_mode = WAL; BEGIN IMMEDIATE");
  // Waits out the five-second busy timeout.
  EXPECT_EQ(load(),
            "error while executing migrations: error returned from database: (code: 5) database is "
            "locked");
  holder.reset();
  // The failed load recorded nothing, so this one runs both migrations.
  EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
  EXPECT_EQ(select("SELECT count(*) AS n FROM tasks"), "ok [{\"n\":0}]");
  // Versions 1 and 2, in order, show the full set ran on the retry.
  EXPECT_EQ(select("SELECT version FROM _schema_migrations"),
            "ok [{\"version\":1},{\"version\":2}]");
}

}  // namespace
}  // namespace quillet
