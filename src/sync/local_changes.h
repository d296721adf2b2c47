#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "store/sqlite_connection.h"
#include "sync/task_fields.h"

namespace quillet::sync {

struct LocalTask {
  std::int64_t id = 0;
  std::optional<std::int64_t> group_id;
  TaskFields fields;
};

// A task the server has had, as it is now and as it was when last in step with the server.
struct ChangedTask {
  LocalTask now;
  LocalTask in_step;
  std::string uid;
  std::string href;
  std::optional<std::string> etag;
};

// An item on the server whose task is gone from the board.
struct DeletedTask {
  std::int64_t task_id = 0;
  std::string uid;
  std::string href;
  std::optional<std::string> etag;
};

// What changed on the board since the last sync, found by comparing the tasks with the fields
// kept when each was last in step. A comparison rather than a trail of edits: it sees a write
// by any program on the file, and what a pull wrote (tasks and kept fields in one transaction)
// never shows up as a change to push back.
struct LocalChanges {
  std::vector<LocalTask> added;  // the server never had them
  std::vector<ChangedTask> changed;
  std::vector<DeletedTask> deleted;
};

Result<LocalChanges> read_local_changes(Connection& connection);

// What the server now holds of a task: its item, the copy it gave, and the task's fields as
// they stand, so that the next read finds no change in it.
struct InStep {
  std::int64_t task_id = 0;
  std::string uid;
  std::optional<std::int64_t> calendar_id;
  std::string href;
  std::optional<std::string> etag;
  std::string server_copy;
  std::optional<std::int64_t> group_id;
  TaskFields fields;
};

Outcome record_in_step(Connection& connection, const InStep& item);

// Forgets the item of a task the server no longer holds (deleted there, or the delete pushed).
Outcome forget_item(Connection& connection, std::int64_t task_id);

}  // namespace quillet::sync
