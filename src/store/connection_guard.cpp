#include "store/connection_guard.h"

#include <initializer_list>
#include <string>

#include "store/sqlite_connection.h"
#include "text/ascii_case.h"

namespace quillet {
namespace {

// SQL names are case-insensitive; `b` is written in lower case.
bool same(const char* a, const char* b) {
  return a != nullptr && equals_ignoring_ascii_case(a, b);
}

bool one_of(const char* value, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (same(value, name)) return true;
  }
  return false;
}

// A pragma given a value changes a setting, except for these, whose argument names what to read.
bool reads_with_argument(const char* pragma) {
  return one_of(pragma,
                {"table_info", "table_xinfo", "index_info", "index_xinfo", "index_list",
                 "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"});
}

// Settings may only be set to what the host itself sets on every connection and file.
bool pragma_allowed(const char* pragma, const char* value) {
  if (value == nullptr || reads_with_argument(pragma)) return true;
  if (same(pragma, "journal_mode")) return same(value, "wal");
  if (same(pragma, "foreign_keys")) return one_of(value, {"on", "1", "true", "yes"});
  return false;
}

bool set_flag(sqlite3* db, int option, int wanted) {
  int now = -1;
  return sqlite3_db_config(db, option, wanted, &now) == SQLITE_OK && now == wanted;
}

}  // namespace

int authorize_statement(void*, int action, const char* first, const char* second, const char*,
                        const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      return one_of(second, {"fts3_tokenizer", "load_extension"}) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      return pragma_allowed(first, second) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

Outcome guard_connection(sqlite3* db) {
  // The two-argument fts3_tokenizer takes a pointer from SQL; with the flag off it still takes
  // one from a bound value, which the authorizer refuses.
  if (!set_flag(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0) ||
      !set_flag(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0) ||
      !set_flag(db, SQLITE_DBCONFIG_DEFENSIVE, 1)) {
    return Outcome::error("error returned from database: (code: " + std::to_string(SQLITE_ERROR) +
                          ") cannot switch on defensive mode");
  }
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  if (sqlite3_set_authorizer(db, &authorize_statement, nullptr) != SQLITE_OK) {
    return Outcome::error(database_error(db));
  }
  return Outcome::ok();
}

}  // namespace quillet
