#include "store/database_bridge.h"

#include <array>
#include <optional>
#include <utility>

#include "store/query_text.h"
#include "store/row_json.h"
#include "store/run_migrations.h"
#include "store/statement_binding.h"

namespace quillet {
namespace {

using nlohmann::json;

// Reads a required text argument; the error names the operation and the key.
std::optional<std::string> text_arg(std::string_view op, const json& args, const char* key,
                                    std::string& error) {
  const auto it = args.find(key);
  if (it == args.end()) {
    error = std::string(op) + ": missing argument \"" + key + "\"";
    return std::nullopt;
  }
  if (!it->is_string()) {
    error = std::string(op) + ": argument \"" + key + "\" must be a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

struct StatementArgs {
  std::string db;
  std::string query;
  const json* values = nullptr;
};

std::optional<StatementArgs> statement_args(std::string_view op, const json& args,
                                            std::string& error) {
  StatementArgs out;
  auto db = text_arg(op, args, "db", error);
  if (!db) return std::nullopt;
  auto query = text_arg(op, args, "query", error);
  if (!query) return std::nullopt;
  const auto values = args.find("values");
  if (values == args.end() || !values->is_array()) {
    error = std::string(op) + (values == args.end() ? ": missing argument \"values\""
                                                    : ": argument \"values\" must be an array");
    return std::nullopt;
  }
  out.db = std::move(*db);
  out.query = std::move(*query);
  out.values = &*values;
  return out;
}

}  // namespace

DatabaseBridge::DatabaseBridge(MigrationRegistry& migrations, DataFolder folder,
                               std::size_t threads, PoolLimits limits)
    : migrations_(migrations), folder_(std::move(folder)), limits_(limits), workers_(threads) {}

bool DatabaseBridge::call(std::string_view op, const json& args, BridgeCallback done) {
  static constexpr std::array<std::pair<std::string_view, Handler>, 4> kOperations{{
      {"load", &DatabaseBridge::load},
      {"execute", &DatabaseBridge::execute},
      {"select", &DatabaseBridge::select},
      {"close", &DatabaseBridge::close},
  }};
  for (const auto& [name, handler] : kOperations) {
    if (name != op) continue;
    workers_.post([this, handler = handler, name = name, args, done = std::move(done)] {
      BridgeReply reply;
      if (!args.is_object()) {
        reply = BridgeReply::failure(std::string(name) + ": arguments must be an object");
      } else {
        try {
          reply = (this->*handler)(args);
        } catch (const std::exception& e) {
          reply = BridgeReply::failure(std::string(name) + ": " + e.what());
        } catch (...) {
          reply = BridgeReply::failure(std::string(name) + ": unexpected failure");
        }
      }
      // A callback that throws is the worker pool's to contain.
      done(std::move(reply));
    });
    return true;
  }
  return false;
}

std::shared_ptr<ConnectionPool> DatabaseBridge::find(const std::string& db) {
  std::lock_guard lock(mutex_);
  const auto it = databases_.find(db);
  return it == databases_.end() ? nullptr : it->second;
}

BridgeReply DatabaseBridge::load(const json& args) {
  std::string error;
  auto db = text_arg("load", args, "db", error);
  if (!db) return BridgeReply::failure(error);
  bool create = true;
  if (const auto options = args.find("options"); options != args.end() && !options->is_null()) {
    if (!options->is_object())
      return BridgeReply::failure("load: argument \"options\" must be an object");
    if (const auto auto_create = options->find("autoCreate");
        auto_create != options->end() && !auto_create->is_null()) {
      if (!auto_create->is_boolean())
        return BridgeReply::failure("load: option \"autoCreate\" must be a boolean");
      create = auto_create->get<bool>();
    }
  }

  auto pool = connect_database(*db, create, folder_, limits_);
  if (!pool.is_ok()) return BridgeReply::failure(pool.message());

  auto claim = migrations_.claim(*db);
  if (claim.migrations) {
    auto lease = pool.value()->acquire();
    if (!lease.is_ok()) return BridgeReply::failure(lease.message());
    if (auto migrated = run_migrations(*lease.value(), *claim.migrations); !migrated.is_ok()) {
      return BridgeReply::failure(migrated.message());
    }
    claim.applied();
  }

  std::shared_ptr<ConnectionPool> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(databases_[*db], pool.value());
  }
  // A replaced pool closes its connections once the statements still using them finish.
  std::string result;
  append_json_string(result, *db);
  return BridgeReply::value(std::move(result));
}

BridgeReply DatabaseBridge::run_statement(const char* op, const json& args,
                                          const StatementBody& body) {
  std::string error;
  auto call = statement_args(op, args, error);
  if (!call) return BridgeReply::failure(error);
  auto pool = find(call->db);
  if (!pool) return BridgeReply::failure("database " + call->db + " not loaded");
  // SQLite would stop reading at the NUL and run what comes before it alone.
  if (call->query.find('\0') != std::string::npos) {
    return BridgeReply::failure(std::string(op) + ": the query holds a NUL byte");
  }
  auto lease = pool->acquire();
  if (!lease.is_ok()) return BridgeReply::failure(lease.message());
  Connection& connection = *lease.value();
  std::string_view rest;
  auto statement = connection.prepare(call->query, &rest);
  if (!statement.is_ok()) return BridgeReply::failure(statement.message());
  sqlite3_stmt* stmt = statement.value().get();
  // Refused before anything runs: a second statement would otherwise be dropped unseen, and an
  // empty text would answer with whatever the connection did last.
  if (stmt == nullptr)
    return BridgeReply::failure(std::string(op) + ": the query holds no statement");
  if (!holds_no_statement(rest)) {
    return BridgeReply::failure(std::string(op) + ": the query holds more than one statement");
  }
  if (auto bound = bind_values(stmt, *call->values); !bound.is_ok()) {
    return BridgeReply::failure(bound.message());
  }
  return body(connection.handle(), stmt);
}

BridgeReply DatabaseBridge::execute(const json& args) {
  return run_statement("execute", args, [](sqlite3* db, sqlite3_stmt* stmt) {
    const auto changes_before = sqlite3_total_changes64(db);
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (step != SQLITE_DONE) return BridgeReply::failure(database_error(db));
    // sqlite3_changes64 keeps the count of the connection's last data change, so a statement
    // that changed nothing would report an earlier statement's count.
    const auto changed = sqlite3_total_changes64(db) == changes_before ? 0 : sqlite3_changes64(db);
    return BridgeReply::value("[" + std::to_string(changed) + "," +
                              std::to_string(sqlite3_last_insert_rowid(db)) + "]");
  });
}

BridgeReply DatabaseBridge::select(const json& args) {
  return run_statement("select", args, [](sqlite3* db, sqlite3_stmt* stmt) {
    const RowJsonWriter writer(stmt);
    std::string rows = "[";
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (rows.size() > 1) rows += ',';
      writer.append_row(rows);
    }
    if (step != SQLITE_DONE) return BridgeReply::failure(database_error(db));
    rows += ']';
    return BridgeReply::value(std::move(rows));
  });
}

BridgeReply DatabaseBridge::close(const json& args) {
  std::vector<std::string> targets;
  if (const auto db = args.find("db"); db != args.end() && !db->is_null()) {
    if (!db->is_string()) return BridgeReply::failure("close: argument \"db\" must be a string");
    targets.push_back(db->get<std::string>());
  } else {
    std::lock_guard lock(mutex_);
    for (const auto& entry : databases_) targets.push_back(entry.first);
  }
  for (const auto& target : targets) {
    auto pool = find(target);
    if (!pool) return BridgeReply::failure("database " + target + " not loaded");
    pool->close();
  }
  return BridgeReply::value("true");
}

}  // namespace quillet
