#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "fakes/fake_user_dirs.h"
#include "store/database_bridge.h"
#include "store/store_fixture.h"

namespace quillet::testing {

// Success as "ok <json>", failure as "error <text>".
inline std::string text(const BridgeReply& reply) {
  return reply.ok ? "ok " + reply.json : "error " + reply.error;
}

// A bridge on a fresh data folder, with the program's migrations for "sqlite:todo.db".
class BridgeFixture : public ::testing::Test {
 protected:
  // migrations is declared before bridge, so it exists when the bridge is given it; the program's
  // migrations are only added to it after the bridge is built.
  explicit BridgeFixture(DatabaseLimits limits = {})
      : bridge{migrations, DataFolder(dirs, "com.quillhaus.app"), 4, PoolLimits{}, limits} {
    migrations.add("sqlite:todo.db", builtin_migrations());
  }

  std::future<BridgeReply> start(const std::string& op, nlohmann::json args) {
    auto promise = std::make_shared<std::promise<BridgeReply>>();
    auto future = promise->get_future();
    const bool known =
        bridge.call(op, args, [promise](BridgeReply reply) { promise->set_value(reply); });
    // When call reports the operation as unknown, the promise is fulfilled here with a failure, so
    // get() has a value to return.
    if (!known) promise->set_value(BridgeReply::failure("<unknown operation>"));
    return future;
  }
  std::string call(const std::string& op, nlohmann::json args) {
    return text(start(op, args).get());
  }
  std::string load(const std::string& db = "sqlite:todo.db") { return call("load", {{"db", db}}); }
  std::string exec(const std::string& query, nlohmann::json values = nlohmann::json::array(),
                   const std::string& db = "sqlite:todo.db") {
    return call("execute", {{"db", db}, {"query", query}, {"values", values}});
  }
  std::string select(const std::string& query, nlohmann::json values = nlohmann::json::array(),
                     const std::string& db = "sqlite:todo.db") {
    return call("select", {{"db", db}, {"query", query}, {"values", values}});
  }
  // The data folder is the identifier's folder under the temporary path, matching the DataFolder
  // given to the bridge.
  std::filesystem::path folder() const { return temp.path() / "com.quillhaus.app"; }
  std::filesystem::path file(const std::string& name = "todo.db") const { return folder() / name; }

  TempDir temp;
  FakeUserDirs dirs{temp.path()};
  MigrationRegistry migrations;
  DatabaseBridge bridge;
};

}  // namespace quillet::testing
