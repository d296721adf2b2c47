/*
 * Checks a database file without writing to it. check_backup_file opens an image of the file, runs
 * SQLite's full integrity check, compares _schema_migrations with the program's up migrations,
 * then counts tasks, open tasks and groups. quick_check_database opens the live view and runs only
 * the quick check. Each step returns at its first failure with a message saying which step failed.
 */
#include "backup/backup_check.h"

#include <map>

#include "backup/read_only_database.h"
#include "store/migration.h"
#include "store/sha384.h"

namespace quillet {
namespace {

// The program's list, or the start of it: a copy taken before a later migration existed is
// brought up to date when it is opened, like any older file. Each recorded version must be one of
// ours with the checksum of its text.
Outcome check_migration_record(ReadOnlyDatabase& db) {
  // Maps each version to the SHA-384 of its SQL, for up migrations only. The map keeps versions
  // ascending, and the prefix walk below relies on that order.
  std::map<std::int64_t, std::string> known;
  for (const auto& migration : builtin_migrations()) {
    if (migration.kind == MigrationKind::Up) known[migration.version] = sha384(migration.sql);
  }
  auto recorded = db.number("SELECT count(*) FROM _schema_migrations");
  if (!recorded.is_ok()) return Outcome::error("no migration record: " + recorded.message());
  if (recorded.value() == 0) return Outcome::error("the migration record is empty");
  std::string versions;
  for (const auto& entry : known) {
    versions += (versions.empty() ? "" : ",") + std::to_string(entry.first);
  }
  auto beyond =
      db.number("SELECT count(*) FROM _schema_migrations WHERE version NOT IN (" + versions + ")");
  // Any recorded version missing from the program's list fails, as does an error while running
  // this count.
  if (!beyond.is_ok() || beyond.value() != 0) {
    return Outcome::error("the migration record holds versions this program does not know");
  }
  // Walks the known versions from the lowest, one step per recorded row. With 3 rows, each of the
  // three lowest known versions must be recorded as applied with a matching checksum.
  std::int64_t seen = 0;
  for (const auto& [version, checksum] : known) {
    if (seen == recorded.value()) break;
    const std::string where = " FROM _schema_migrations WHERE version = " + std::to_string(version);
    // Only the text "1" passes; any other answer, or a failed read, rejects the version.
    auto success = db.text("SELECT success = 1" + where);
    if (!success.is_ok() || success.value() != "1") {
      return Outcome::error("migration " + std::to_string(version) + " is not recorded as applied");
    }
    auto recorded_checksum = db.text("SELECT checksum" + where);
    if (!recorded_checksum.is_ok() || recorded_checksum.value() != checksum) {
      return Outcome::error("migration " + std::to_string(version) +
                            " was recorded with another text");
    }
    ++seen;
  }
  return Outcome::ok();
}

}  // namespace

Result<BackupContents> check_backup_file(const std::filesystem::path& file) {
  using R = Result<BackupContents>;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return R::error("not a file");
  auto db = ReadOnlyDatabase::open(file, ReadOnlyDatabase::View::image);
  if (!db.is_ok()) return R::error(db.message());
  auto integrity = db.value()->text("PRAGMA integrity_check(1)");
  if (!integrity.is_ok()) return R::error("not a readable database: " + integrity.message());
  // integrity_check(1) reports at most one problem, so the message holds the first one found.
  if (integrity.value() != "ok") return R::error("damaged: " + integrity.value());
  if (auto record = check_migration_record(*db.value()); !record.is_ok()) {
    return R::error(record.message());
  }
  BackupContents contents;
  auto tasks = db.value()->number("SELECT count(*) FROM tasks");
  auto open_tasks = db.value()->number("SELECT count(*) FROM tasks WHERE done = 0");
  auto groups = db.value()->number("SELECT count(*) FROM task_groups");
  // All three counts run before any is checked; the first failure, in the order tasks, open tasks,
  // groups, is the one reported.
  for (const auto* count : {&tasks, &open_tasks, &groups}) {
    if (!count->is_ok()) return R::error("its tables cannot be read: " + count->message());
  }
  return BackupContents{tasks.value(), open_tasks.value(), groups.value()};
}

Outcome quick_check_database(const std::filesystem::path& file) {
  auto db = ReadOnlyDatabase::open(file, ReadOnlyDatabase::View::live);
  if (!db.is_ok()) return Outcome::error(db.message());
  auto quick = db.value()->text("PRAGMA quick_check(1)");
  if (!quick.is_ok()) return Outcome::error(quick.message());
  if (quick.value() != "ok") return Outcome::error(quick.value());
  return Outcome::ok();
}

}  // namespace quillet
