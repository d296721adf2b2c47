#pragma once

#include "base/outcome.h"
#include "sync/task_fields.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::sync {

// The largest calendar object read; anything longer is refused unread.
inline constexpr std::size_t kMaxObjectSize = 1024 * 1024;

// One calendar object from the server as a task, and what syncing it needs besides.
struct ServerTask {
  std::string uid;
  TaskFields fields;
  std::optional<int> priority;  // PRIORITY as the server has it
  bool has_due = false;         // false: the item has no day (the board shows it today)
  std::optional<std::chrono::sys_seconds> last_modified;
  std::optional<std::string> start_date;  // DTSTART's local day
  // Done, but with no COMPLETED: the completion time read is the item's LAST-MODIFIED or DTSTAMP.
  bool completion_from_stamps = false;
};

// Reads the task of one calendar object: the VTODO without RECURRENCE-ID (overrides of single
// occurrences are left to the server). A failure carries a short reason for the sync log.
Result<ServerTask> read_vtodo(std::string_view text);

}  // namespace quillet::sync
