#include "store/database_bridge.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include "store/file_identity.h"
#include "store/query_text.h"
#include "store/row_json.h"
#include "store/run_migrations.h"
#include "store/sha384.h"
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

// A version the page holds is its own text; anything longer than ours is no version of ours.
constexpr std::size_t kMaxVersionSize = 128;

// Names one answer of one select: the process, the pool, the file's data version and the query
// with its values. Equal texts mean the same statement on the same unchanged data, so the page
// may keep the rows it got with it.
std::string select_version(std::uint64_t pool, std::int64_t data, const json& args) {
  static const std::uint64_t process = [] {
    std::random_device random;
    return (std::uint64_t{random()} << 32) ^ random();
  }();
  std::string statement = args.at("query").get<std::string>();
  statement += '\0';
  statement += args.at("values").dump(-1, ' ', false, json::error_handler_t::replace);
  const std::string digest = sha384(statement);
  char head[64];
  std::snprintf(head, sizeof head, "%016" PRIx64 ".%" PRIu64 ".%" PRId64 ".", process, pool, data);
  std::string version = head;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(digest[i]);
    version += kHex[byte >> 4];
    version += kHex[byte & 15];
  }
  return version;
}

// {"version": ..., "rows": [...]}, or without rows {"version": ..., "unchanged": true}.
std::string versioned_reply(const std::string& version, std::string_view rows) {
  std::string reply = "{\"version\":";
  append_json_string(reply, version);
  if (rows.empty()) {
    reply += ",\"unchanged\":true}";
  } else {
    reply += ",\"rows\":";
    reply += rows;
    reply += '}';
  }
  return reply;
}

}  // namespace

DatabaseBridge::DatabaseBridge(MigrationRegistry& migrations, DataFolder folder,
                               std::size_t threads, PoolLimits limits, DatabaseLimits open_limits)
    : migrations_(migrations),
      folder_(std::move(folder)),
      limits_(limits),
      databases_(open_limits, [this](const std::string& db,
                                     const FileIdentity& loaded) { return reopen(db, loaded); }),
      workers_(threads) {}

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

Result<std::shared_ptr<ConnectionPool>> DatabaseBridge::reopen(const std::string& db,
                                                               const FileIdentity& loaded) {
  using R = Result<std::shared_ptr<ConnectionPool>>;
  auto path = database_path(db, folder_, false);
  if (!path.is_ok()) return R::error(path.message());
  // Never a file other than the one loaded: that one has gone, and the page must hear it.
  if (file_identity(path.value()) != loaded) return std::shared_ptr<ConnectionPool>();
  auto pool = ConnectionPool::open(path.value(), limits_.max_connections, limits_.acquire_timeout);
  if (pool.is_ok() && pool.value()->identity() != loaded) return std::shared_ptr<ConnectionPool>();
  return pool;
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
  // A file this process migrated and still holds open is up to date; any other file (a new one
  // after the old was deleted, or one put in its place) is brought up to date now.
  if (claim.migrations && !databases_.holds(*db, pool.value()->identity())) {
    auto lease = pool.value()->acquire();
    if (!lease.is_ok()) return BridgeReply::failure(lease.message());
    if (auto migrated = run_migrations(*lease.value(), *claim.migrations); !migrated.is_ok()) {
      return BridgeReply::failure(migrated.message());
    }
  }
  // Stored while the claim is held, so a second load of the same file finds it migrated. The
  // program's own databases are never closed for the bound.
  databases_.store(*db, pool.value(), claim.migrations.has_value());
  std::string result;
  append_json_string(result, *db);
  return BridgeReply::value(std::move(result));
}

BridgeReply DatabaseBridge::run_statement(const char* op, const json& args,
                                          const StatementBody& body) {
  std::string error;
  auto call = statement_args(op, args, error);
  if (!call) return BridgeReply::failure(error);
  // SQLite would stop reading at the NUL and run what comes before it alone.
  if (call->query.find('\0') != std::string::npos) {
    return BridgeReply::failure(std::string(op) + ": the query holds a NUL byte");
  }
  const bool execute = std::string_view(op) == "execute";
  auto use = databases_.use(call->db, execute);
  if (!use.is_ok()) return BridgeReply::failure(use.message());
  ConnectionPool& pool = use.value().pool();
  const auto vanished = [&](bool write) {
    use.value().vanished();
    return BridgeReply::failure(vanished_file_error(call->db, write));
  };
  auto lease = pool.acquire();
  if (!lease.is_ok())
    return pool.vanished() ? vanished(execute) : BridgeReply::failure(lease.message());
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

  auto reply = body(connection.handle(), stmt, pool);
  // Every connection refuses to commit into a file that has left its path; the page hears why.
  if (!reply.ok && pool.gone(connection)) return vanished(sqlite3_stmt_readonly(stmt) == 0);
  return reply;
}

BridgeReply DatabaseBridge::execute(const json& args) {
  return run_statement("execute", args, [](sqlite3* db, sqlite3_stmt* stmt, ConnectionPool&) {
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
  std::optional<std::string> held;
  if (const auto version = args.find("version"); version != args.end() && !version->is_null()) {
    if (!version->is_string())
      return BridgeReply::failure("select: argument \"version\" must be a string");
    if (version->get_ref<const std::string&>().size() > kMaxVersionSize)
      return BridgeReply::failure("select: argument \"version\" is too long");
    held = version->get<std::string>();
  }
  return run_statement("select", args, [&](sqlite3* db, sqlite3_stmt* stmt, ConnectionPool& pool) {
    std::string version;
    if (held) {
      // Read before the rows: a commit between the two makes the next look read them again,
      // never hides itself behind this version.
      auto data = pool.data_version();
      if (!data.is_ok()) return BridgeReply::failure(data.message());
      version = select_version(pool.serial(), data.value(), args);
      if (version == *held) return BridgeReply::value(versioned_reply(version, {}));
    }
    const RowJsonWriter writer(stmt);
    std::string rows = "[";
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (rows.size() > 1) rows += ',';
      writer.append_row(rows);
    }
    if (step != SQLITE_DONE) return BridgeReply::failure(database_error(db));
    rows += ']';
    return BridgeReply::value(held ? versioned_reply(version, rows) : std::move(rows));
  });
}

BridgeReply DatabaseBridge::close(const json& args) {
  std::optional<std::string> target;
  if (const auto db = args.find("db"); db != args.end() && !db->is_null()) {
    if (!db->is_string()) return BridgeReply::failure("close: argument \"db\" must be a string");
    target = db->get<std::string>();
  }
  if (auto closed = databases_.close(target); !closed.is_ok()) {
    return BridgeReply::failure(closed.message());
  }
  return BridgeReply::value("true");
}

}  // namespace quillet
