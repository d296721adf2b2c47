#pragma once

#include "sync/task_fields.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillet::sync {

enum class Side { local, remote };

// Why the winner of a field changed on both sides won.
enum class WinReason {
  newer,         // its change is the later one
  tie,           // both changes carry the same second: the local file is the truth
  missing_time,  // a side's time is unknown: the local file is the truth
};

// A field both sides changed to different values, for the sync log.
struct FieldConflict {
  TaskField field;
  Side winner;
  WinReason reason;
  std::string losing_value;  // field_text() of the loser
};

struct MergeInput {
  TaskFields base;                                         // the kept server copy, as last synced
  TaskFields local;                                        // the board's row now
  TaskFields remote;                                       // the server's copy now
  std::optional<std::chrono::sys_seconds> local_changed;   // the row's last change
  std::optional<std::chrono::sys_seconds> remote_changed;  // the server's LAST-MODIFIED
};

struct MergeResult {
  TaskFields merged;
  std::vector<FieldConflict> conflicts;
};

// Field by field: a field changed on one side only takes that side's value; changed on both to
// different values, the later change wins and the other is reported.
MergeResult merge_fields(const MergeInput& input);

}  // namespace quillet::sync
