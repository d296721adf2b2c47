#pragma once

#include "base/outcome.h"
#include "sync/task_fields.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::sync {

struct VtodoWrite {
  // The server's copy as last fetched; none for a task the server has not seen.
  std::optional<std::string_view> kept;
  std::string uid;
  TaskFields local;
  std::chrono::sys_seconds now;
  // Whether the local day goes to an item whose server copy has no day. The board moves open
  // tasks to today every day; those moves stay local unless the engine says otherwise.
  bool write_day = false;
  // PRODID of a new calendar object.
  std::string product_id;
};

// The calendar object to send. A kept copy is edited: only the properties whose local value
// differs from what the copy reads as are rewritten, every other line stays as the server wrote
// it. A failure (bad local fields, a copy that cannot be edited safely) carries a short reason.
Result<std::string> write_vtodo(const VtodoWrite& request);

}  // namespace quillet::sync
