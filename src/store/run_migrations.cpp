/*
 * Applies a migration list to one SQLite connection, keeping a _schema_migrations table of
 * versions and checksums. run_migrations creates that table, stops while any row records a failed
 * run, loads the applied versions and checks them against the SHA-384 of each up migration; then
 * apply runs every missing one in version order, each in its own transaction together with its
 * record row.
 */
#include "store/run_migrations.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "store/sha384.h"

namespace quillet {
namespace {

constexpr const char* kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS _schema_migrations (\n"
    "    version BIGINT PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    success BOOLEAN NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time BIGINT NOT NULL\n"
    ");";
constexpr const char* kFindPartial =
    "SELECT version FROM _schema_migrations WHERE success = false ORDER BY version LIMIT 1";
constexpr const char* kListApplied =
    "SELECT version, checksum FROM _schema_migrations ORDER BY version";
// The execution time is written as -1 here and replaced after the commit, since the commit is part
// of what is timed.
constexpr const char* kRecord =
    "INSERT INTO _schema_migrations ( version, description, success, checksum, execution_time ) "
    "VALUES ( ?1, ?2, TRUE, ?3, -1 )";
constexpr const char* kRecordDuration =
    "UPDATE _schema_migrations SET execution_time = ?1 WHERE version = ?2";

Outcome run_failure(const std::string& message) {
  return Outcome::error("while executing migrations: " + message);
}

std::string version_text(std::int64_t version) {
  return std::to_string(version);
}

Outcome apply(Connection& connection, const Migration& migration, const std::string& checksum) {
  const auto started = std::chrono::steady_clock::now();
  if (auto begin = connection.exec("BEGIN"); !begin.is_ok()) return run_failure(begin.message());
  // The batch and the record row share one transaction, so a failing batch is rolled back without
  // leaving a row.
  if (auto batch = connection.exec(migration.sql); !batch.is_ok()) {
    (void)connection.exec("ROLLBACK");
    return Outcome::error("while executing migration " + version_text(migration.version) + ": " +
                          batch.message());
  }
  auto record = connection.prepare(kRecord);
  if (!record.is_ok()) {
    (void)connection.exec("ROLLBACK");
    return run_failure(record.message());
  }
  sqlite3_stmt* stmt = record.value().get();
  sqlite3_bind_int64(stmt, 1, migration.version);
  sqlite3_bind_text64(stmt, 2, migration.description.data(), migration.description.size(),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
  sqlite3_bind_blob64(stmt, 3, checksum.data(), checksum.size(), SQLITE_TRANSIENT);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    // The error text is read before ROLLBACK, which would replace the connection's last error.
    const std::string message = database_error(connection.handle());
    (void)connection.exec("ROLLBACK");
    return run_failure(message);
  }
  if (auto commit = connection.exec("COMMIT"); !commit.is_ok()) {
    (void)connection.exec("ROLLBACK");
    return run_failure(commit.message());
  }

  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  // This update runs after the commit: if it fails, the migration stays applied and recorded with
  // execution_time -1, and the error is still returned.
  auto duration = connection.prepare(kRecordDuration);
  if (!duration.is_ok()) return run_failure(duration.message());
  sqlite3_bind_int64(duration.value().get(), 1, static_cast<sqlite3_int64>(elapsed));
  sqlite3_bind_int64(duration.value().get(), 2, migration.version);
  if (sqlite3_step(duration.value().get()) != SQLITE_DONE) {
    return run_failure(database_error(connection.handle()));
  }
  return Outcome::ok();
}

}  // namespace

Outcome run_migrations(Connection& connection, const std::vector<Migration>& migrations) {
  if (auto created = connection.exec(kCreateBookkeeping); !created.is_ok()) {
    return run_failure(created.message());
  }

  auto partial = connection.prepare(kFindPartial);
  if (!partial.is_ok()) return run_failure(partial.message());
  // Any row with success false stops the run before anything else is read or applied.
  switch (sqlite3_step(partial.value().get())) {
    case SQLITE_ROW:
      return Outcome::error("migration " +
                            version_text(sqlite3_column_int64(partial.value().get(), 0)) +
                            " is partially applied; fix and remove row from `_schema_migrations` "
                            "table");
    case SQLITE_DONE:
      break;
    default:
      return run_failure(database_error(connection.handle()));
  }

  std::map<std::int64_t, std::string> applied;
  auto list = connection.prepare(kListApplied);
  if (!list.is_ok()) return run_failure(list.message());
  for (;;) {
    const int step = sqlite3_step(list.value().get());
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) return run_failure(database_error(connection.handle()));
    sqlite3_stmt* row = list.value().get();
    // A zero-length checksum blob comes back as a null pointer, so it is read as an empty string.
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(row, 1));
    applied.emplace(sqlite3_column_int64(row, 0),
                    std::string(blob ? blob : "", sqlite3_column_bytes(row, 1)));
  }

  // Checksums are taken now, of "up" migrations only, in version order.
  std::vector<std::pair<const Migration*, std::string>> ups;
  // Down migrations are ignored entirely, both for checks and for applying.
  for (const auto& migration : migrations) {
    if (migration.kind == MigrationKind::Up) ups.emplace_back(&migration, sha384(migration.sql));
  }
  std::sort(ups.begin(), ups.end(),
            [](const auto& a, const auto& b) { return a.first->version < b.first->version; });

  // Every applied version must appear among the up migrations; e.g. applied {1, 4} with a list of
  // {1, 2} fails on 4 before anything runs.
  for (const auto& entry : applied) {
    const std::int64_t version = entry.first;
    const bool known = std::any_of(ups.begin(), ups.end(),
                                   [&](const auto& up) { return up.first->version == version; });
    if (!known) {
      return Outcome::error("migration " + version_text(version) +
                            " was previously applied but is missing in the resolved migrations");
    }
  }

  // Example: applied {1, 2} and ups {1, 2, 3} compare the checksums of 1 and 2 and apply only 3; a
  // failure stops the loop, leaving earlier ones committed.
  for (const auto& [migration, checksum] : ups) {
    if (auto it = applied.find(migration->version); it != applied.end()) {
      if (it->second != checksum) {
        return Outcome::error("migration " + version_text(migration->version) +
                              " was previously applied but has been modified");
      }
      continue;
    }
    if (auto result = apply(connection, *migration, checksum); !result.is_ok()) return result;
  }
  return Outcome::ok();
}

}  // namespace quillet
