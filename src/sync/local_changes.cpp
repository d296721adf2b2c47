/*
 * Finds the board's unsynced changes by comparing the tasks table with the copy kept in
 * sync_items, and writes or removes that copy once the server holds a task. read_local_changes
 * runs three queries in turn: tasks with no synced href (added), synced tasks whose fields differ
 * from the kept copy (changed), and kept items whose task row is gone (deleted). It returns the
 * first database error it meets. record_in_step upserts a task's row by task_id with every kept
 * field, and forget_item deletes it.
 */
#include "sync/local_changes.h"

#include <sqlite3.h>

namespace quillet::sync {
namespace {

// The task's columns, then (for a synced task) the ones kept when it was last in step.
constexpr const char* kTaskColumns =
    "t.id, t.group_id, t.content, t.done, t.urgent, t.recur, t.due_date, t.completed_at, "
    "t.created_at";
// Column positions matter: in the changed query kTaskColumns fill 0 to 8 and these fill 9 to 18,
// so the kept fields are read from 9 and uid, href and etag sit at 16, 17 and 18.
constexpr const char* kInStepColumns =
    "s.group_id, s.content, s.done, s.urgent, s.recur, s.due_date, s.completed_at, s.uid, "
    "s.href, s.etag";

std::optional<std::string> optional_text(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  const auto* text = sqlite3_column_text(stmt, column);
  // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so the text is
  // taken whole rather than up to the first NUL.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

std::string text(sqlite3_stmt* stmt, int column) {
  // A NULL column reads as an empty string.
  return optional_text(stmt, column).value_or(std::string());
}

std::optional<std::int64_t> optional_number(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(stmt, column);
}

// Reads group_id, content, done, urgent, recur, due_date, completed_at from `first` on.
void read_fields(sqlite3_stmt* stmt, int first, LocalTask& task) {
  task.group_id = optional_number(stmt, first);
  task.fields.content = text(stmt, first + 1);
  // A NULL done or urgent reads as 0, so as false.
  task.fields.done = sqlite3_column_int64(stmt, first + 2) != 0;
  task.fields.urgent = sqlite3_column_int64(stmt, first + 3) != 0;
  task.fields.recur = optional_text(stmt, first + 4);
  task.fields.due_date = optional_text(stmt, first + 5);
  task.fields.completed_at = optional_text(stmt, first + 6);
}

LocalTask read_task(sqlite3_stmt* stmt) {
  LocalTask task;
  task.id = sqlite3_column_int64(stmt, 0);
  read_fields(stmt, 1, task);
  // created_at follows the seven fields that read_fields took from columns 1 to 7.
  task.fields.created_at = optional_text(stmt, 8);
  return task;
}

// Runs `sql` and hands each row to `row`.
template <typename Row>
Outcome each_row(Connection& connection, const std::string& sql, Row row) {
  auto statement = connection.prepare(sql);
  if (!statement.is_ok()) return Outcome::error(statement.message());
  sqlite3_stmt* stmt = statement.value().get();
  for (;;) {
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_DONE) return Outcome::ok();
    // Any other step result, such as a busy or failed step, ends the loop with the connection's
    // error; rows already handed to `row` are not undone.
    if (step != SQLITE_ROW) return Outcome::error(database_error(connection.handle()));
    row(stmt);
  }
}

void bind_optional(sqlite3_stmt* stmt, int index, const std::optional<std::string>& value) {
  if (value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away once the bind
    // returns.
    sqlite3_bind_text64(stmt, index, value->data(), value->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    sqlite3_bind_null(stmt, index);
  }
}

void bind_optional(sqlite3_stmt* stmt, int index, const std::optional<std::int64_t>& value) {
  if (value) {
    sqlite3_bind_int64(stmt, index, *value);
  } else {
    sqlite3_bind_null(stmt, index);
  }
}

}  // namespace

Result<LocalChanges> read_local_changes(Connection& connection) {
  using R = Result<LocalChanges>;
  LocalChanges changes;
  const std::string task_columns = kTaskColumns;
  // The LEFT JOIN with s.href IS NULL takes both tasks that have no sync_items row and tasks whose
  // row has no href yet.
  auto added = each_row(connection,
                        "SELECT " + task_columns +
                            " FROM tasks t LEFT JOIN sync_items s ON s.task_id = t.id"
                            " WHERE s.href IS NULL ORDER BY t.id",
                        [&](sqlite3_stmt* stmt) { changes.added.push_back(read_task(stmt)); });
  if (!added.is_ok()) return R::error(added.message());

  // IS NOT: a NULL on one side only is a change too.
  auto changed = each_row(
      connection,
      "SELECT " + task_columns + ", " + kInStepColumns +
          " FROM tasks t JOIN sync_items s ON s.task_id = t.id WHERE s.href IS NOT NULL AND ("
          "t.group_id IS NOT s.group_id OR t.content IS NOT s.content OR t.done IS NOT s.done OR "
          "t.urgent IS NOT s.urgent OR t.recur IS NOT s.recur OR t.due_date IS NOT s.due_date OR "
          "t.completed_at IS NOT s.completed_at) ORDER BY t.id",
      [&](sqlite3_stmt* stmt) {
        ChangedTask task;
        task.now = read_task(stmt);
        // sync_items keeps neither the id nor created_at, so in_step borrows them from the current
        // task and takes only the seven fields from the kept copy.
        task.in_step.id = task.now.id;
        read_fields(stmt, 9, task.in_step);
        task.in_step.fields.created_at = task.now.fields.created_at;
        task.uid = text(stmt, 16);
        task.href = text(stmt, 17);
        task.etag = optional_text(stmt, 18);
        changes.changed.push_back(std::move(task));
      });
  if (!changed.is_ok()) return R::error(changed.message());

  // Only kept rows with an href count as deleted; a row without one whose task is gone is not
  // reported.
  auto deleted = each_row(connection,
                          "SELECT s.task_id, s.uid, s.href, s.etag FROM sync_items s"
                          " LEFT JOIN tasks t ON t.id = s.task_id"
                          " WHERE t.id IS NULL AND s.href IS NOT NULL ORDER BY s.task_id",
                          [&](sqlite3_stmt* stmt) {
                            changes.deleted.push_back({sqlite3_column_int64(stmt, 0), text(stmt, 1),
                                                       text(stmt, 2), optional_text(stmt, 3)});
                          });
  if (!deleted.is_ok()) return R::error(deleted.message());
  return changes;
}

Outcome record_in_step(Connection& connection, const InStep& item) {
  // ON CONFLICT(task_id) needs a uniqueness constraint on task_id in sync_items; a second call for
  // the same task overwrites every column.
  auto statement = connection.prepare(
      "INSERT INTO sync_items (task_id, uid, calendar_id, href, etag, server_copy, group_id, "
      "content, done, urgent, recur, due_date, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) "
      "ON CONFLICT(task_id) DO UPDATE SET uid = ?2, calendar_id = ?3, href = ?4, etag = ?5, "
      "server_copy = ?6, group_id = ?7, content = ?8, done = ?9, urgent = ?10, recur = ?11, "
      "due_date = ?12, completed_at = ?13");
  if (!statement.is_ok()) return Outcome::error(statement.message());
  sqlite3_stmt* stmt = statement.value().get();
  sqlite3_bind_int64(stmt, 1, item.task_id);
  // Required strings are wrapped only to reuse bind_optional, so they always bind as text and
  // never as NULL; an empty uid binds as ''.
  bind_optional(stmt, 2, std::optional<std::string>(item.uid));
  bind_optional(stmt, 3, item.calendar_id);
  bind_optional(stmt, 4, std::optional<std::string>(item.href));
  bind_optional(stmt, 5, item.etag);
  bind_optional(stmt, 6, std::optional<std::string>(item.server_copy));
  bind_optional(stmt, 7, item.group_id);
  bind_optional(stmt, 8, std::optional<std::string>(item.fields.content));
  // Flags are stored as 0 or 1, which the reads turn back into booleans by testing for nonzero.
  sqlite3_bind_int(stmt, 9, item.fields.done ? 1 : 0);
  sqlite3_bind_int(stmt, 10, item.fields.urgent ? 1 : 0);
  bind_optional(stmt, 11, item.fields.recur);
  bind_optional(stmt, 12, item.fields.due_date);
  bind_optional(stmt, 13, item.fields.completed_at);
  // A single step is enough for one INSERT; anything but SQLITE_DONE, a constraint failure
  // included, returns the connection's error.
  if (sqlite3_step(stmt) != SQLITE_DONE) return Outcome::error(database_error(connection.handle()));
  return Outcome::ok();
}

Outcome forget_item(Connection& connection, std::int64_t task_id) {
  // Deleting a task_id that has no row still succeeds.
  auto statement = connection.prepare("DELETE FROM sync_items WHERE task_id = ?1");
  if (!statement.is_ok()) return Outcome::error(statement.message());
  sqlite3_bind_int64(statement.value().get(), 1, task_id);
  if (sqlite3_step(statement.value().get()) != SQLITE_DONE) {
    return Outcome::error(database_error(connection.handle()));
  }
  return Outcome::ok();
}

}  // namespace quillet::sync
