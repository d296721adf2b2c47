/*
 * Wraps one SQLite handle: open configures it in a fixed order and checks that it can be read,
 * exec runs whole SQL text, and prepare compiles the first statement of a text and reports what
 * follows it.
 */
#include "store/sqlite_connection.h"

#include "store/connection_guard.h"

namespace quillet {
namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

std::string database_error(sqlite3* db) {
  return "error returned from database: (code: " + std::to_string(sqlite3_extended_errcode(db)) +
         ") " + sqlite3_errmsg(db);
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file,
                                                     bool create) {
  using R = Result<std::unique_ptr<Connection>>;
  sqlite3* db = nullptr;
  // NOMUTEX opens the handle in multi-thread mode, so one Connection must not be used by two
  // threads at once.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite leaves the handle null only when it could not allocate it.
    if (db == nullptr) return R::error("error returned from database: (code: 7) out of memory");
    std::string message = database_error(db);
    sqlite3_close_v2(db);
    return R::error(message);
  }
  // Owned before anything else can fail, so every later return closes the handle in the
  // destructor.
  std::unique_ptr<Connection> connection(new Connection(db));
  if (auto guarded = guard_connection(db); !guarded.is_ok()) return R::error(guarded.message());
  sqlite3_extended_result_codes(db, 1);
  // A commit into a file deleted or renamed away since it was opened would be lost, or would
  // change a file that is no longer the database: it is rolled back instead.
  sqlite3_commit_hook(
      db, [](void* self) { return static_cast<Connection*>(self)->file_has_moved() ? 1 : 0; },
      connection.get());
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (auto on = connection->exec("PRAGMA foreign_keys = ON; "); !on.is_ok()) {
    return R::error(on.message());
  }
  // SQLite reads the file lazily; this first read makes a file that is not a database fail here.
  if (auto read = connection->exec("SELECT count(*) FROM sqlite_master"); !read.is_ok()) {
    return R::error(read.message());
  }
  return connection;
}

Connection::~Connection() {
  sqlite3_close_v2(db_);
}

bool Connection::file_has_moved() const {
  int moved = 0;
  return sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

Outcome Connection::exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Outcome::error(database_error(db_));
  }
  return Outcome::ok();
}

Result<Statement> Connection::prepare(std::string_view sql, std::string_view* rest) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) !=
      SQLITE_OK) {
    return Result<Statement>::error(database_error(db_));
  }
  if (rest != nullptr) {
    *rest = tail == nullptr ? std::string_view()
                            : sql.substr(static_cast<std::size_t>(tail - sql.data()));
  }
  return Statement(stmt);
}

}  // namespace quillet
