#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillet {

// "error returned from database: (code: N) message", from the connection's last error.
std::string database_error(sqlite3* db);

// One statement; finalised when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// One open SQLite connection, used by one thread at a time.
class Connection {
 public:
  // Opens an existing file (or creates it with `create`), guarded (connection_guard.h), with
  // foreign keys enforced and a 5-second busy timeout, and reads its schema so that a file that
  // is no database fails here. It never commits into its file once the file has left its path.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file, bool create);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }

  // True when the path the file was opened by names another file now, or none.
  bool file_has_moved() const;

  // Runs every statement of `sql` in order.
  Outcome exec(const std::string& sql);
  // Compiles the first statement of `sql`; an empty statement (only blanks or comments) gives an
  // empty Statement. `rest`, when given, receives the text after the compiled statement.
  Result<Statement> prepare(std::string_view sql, std::string_view* rest = nullptr);

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace quillet
