#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/connection_pool.h"
#include "store/database_file.h"
#include "store/migration.h"
#include "store/open_databases.h"
#include "store/worker_pool.h"

namespace quillet {

// The outcome of one operation: JSON text on success, an error text otherwise.
struct BridgeReply {
  bool ok = false;
  std::string json;
  std::string error;

  static BridgeReply value(std::string json) { return {true, std::move(json), {}}; }
  static BridgeReply failure(std::string error) { return {false, {}, std::move(error)}; }
};

// Called exactly once per operation, on a worker thread.
using BridgeCallback = std::function<void(BridgeReply)>;

// The page's four database operations: "load", "execute", "select" and "close". Each runs on
// a worker and completes through its callback; the caller's thread never waits.
class DatabaseBridge {
 public:
  DatabaseBridge(MigrationRegistry& migrations, DataFolder folder, std::size_t threads,
                 PoolLimits limits = {}, DatabaseLimits open_limits = {});

  // How many databases hold open connections now.
  std::size_t open_databases() { return databases_.open_count(); }

  // Runs operation `op`; false when there is no such operation (nothing is called back then).
  bool call(std::string_view op, const nlohmann::json& args, BridgeCallback done);

 private:
  using Handler = BridgeReply (DatabaseBridge::*)(const nlohmann::json&);
  BridgeReply load(const nlohmann::json& args);
  BridgeReply execute(const nlohmann::json& args);
  BridgeReply select(const nlohmann::json& args);
  BridgeReply close(const nlohmann::json& args);

  // Finds the database, takes a connection, prepares exactly one statement and binds; `body`
  // runs the statement and makes the reply.
  using StatementBody =
      std::function<BridgeReply(sqlite3* db, sqlite3_stmt* stmt, ConnectionPool& pool)>;
  BridgeReply run_statement(const char* op, const nlohmann::json& args, const StatementBody& body);

  Result<std::shared_ptr<ConnectionPool>> reopen(const std::string& db, const FileIdentity& loaded);

  MigrationRegistry& migrations_;
  DataFolder folder_;
  PoolLimits limits_;
  OpenDatabases databases_;
  // Last, so that its threads finish the queued operations while everything above still exists.
  WorkerPool workers_;
};

}  // namespace quillet
