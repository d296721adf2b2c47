/*
 * Wraps one read-only SQLite connection. `open` builds a percent-encoded file URI, optionally with
 * `immutable=1`, and applies defensive settings. `text`, `number` and `copy_into` each prepare one
 * statement, finalized by a `unique_ptr` on every return path, and report failures with
 * `sqlite3_errmsg`.
 */
#include "backup/read_only_database.h"

#include <cstdio>

namespace quillet {
namespace {

// How long a statement waits on another connection's lock before failing as busy.
constexpr int kBusyTimeoutMs = 5000;

// SQLite's file names in URI form: every byte but the plainest ones percent-encoded, so that
// "?", "#" or "%" in a folder's name are not read as URI syntax.
std::string file_uri(const std::filesystem::path& file, bool immutable) {
  std::string uri = "file:";
  // The path is made absolute first. For example, `/home/a b/x?.db` becomes
  // `file:/home/a%20b/x%3F.db`.
  for (const char c : std::filesystem::absolute(file).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += c;
    } else {
      char escaped[4];
      // Four bytes hold '%', two hex digits and the terminating null.
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      uri += escaped;
    }
  }
  return uri + (immutable ? "?immutable=1" : "");
}

}  // namespace

Result<std::unique_ptr<ReadOnlyDatabase>> ReadOnlyDatabase::open(const std::filesystem::path& file,
                                                                 View view) {
  using R = Result<std::unique_ptr<ReadOnlyDatabase>>;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int opened =
      sqlite3_open_v2(file_uri(file, view == View::image).c_str(), &db, flags, nullptr);
  // Wrapped before the result is checked, so that the destructor also closes a handle SQLite
  // returns when opening fails.
  std::unique_ptr<ReadOnlyDatabase> database(new ReadOnlyDatabase(db));
  if (db == nullptr) return R::error("out of memory");
  if (opened != SQLITE_OK) return R::error(database->error());
  // The file may come from anywhere: its schema runs no functions and cannot be written around.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return database;
}

ReadOnlyDatabase::~ReadOnlyDatabase() {
  sqlite3_close_v2(db_);
}

std::string ReadOnlyDatabase::error() const {
  return sqlite3_errmsg(db_);
}

Result<std::string> ReadOnlyDatabase::text(const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return Result<std::string>::error(error());
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  const int step = sqlite3_step(raw);
  if (step == SQLITE_DONE) return Result<std::string>::error("no row");
  if (step != SQLITE_ROW) return Result<std::string>::error(error());
  // Read as a blob so that text holding null bytes keeps its full length. An integer comes back as
  // its decimal text, which `number` parses, and NULL gives a null pointer and so the empty
  // string.
  const auto* value = sqlite3_column_blob(raw, 0);
  const int size = sqlite3_column_bytes(raw, 0);
  return value == nullptr ? std::string() : std::string(static_cast<const char*>(value), size);
}

Result<std::int64_t> ReadOnlyDatabase::number(const std::string& sql) {
  auto value = text(sql);
  if (!value.is_ok()) return Result<std::int64_t>::error(value.message());
  try {
    // `stoll` skips leading whitespace and stops at the first non-digit, so "12abc" gives 12; only
    // text with no leading number throws.
    return std::stoll(value.value());
  } catch (const std::exception&) {
    return Result<std::int64_t>::error("not a number: " + value.value());
  }
}

Outcome ReadOnlyDatabase::copy_into(const std::filesystem::path& target) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &raw, nullptr) != SQLITE_OK) {
    return Outcome::error(error());
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  const std::string name = target.string();
  // `SQLITE_TRANSIENT` makes SQLite take its own copy of the name.
  sqlite3_bind_text(raw, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(raw) != SQLITE_DONE) return Outcome::error(error());
  return Outcome::ok();
}

}  // namespace quillet
