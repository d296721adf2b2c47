#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet::sync {

// A board task as the `tasks` table holds it; an empty optional is the column's NULL.
struct TaskFields {
  std::string content;
  bool done = false;
  bool urgent = false;
  std::optional<std::string> recur;         // "daily" or "weekday"
  std::optional<std::string> due_date;      // "YYYY-MM-DD"; none: the item has no day
  std::optional<std::string> completed_at;  // "2026-12-13T20:45:00.000Z" (UTC)
  std::optional<std::string> created_at;    // "2026-12-13 21:45:00" (local time)
};

// What a server item with no or an empty SUMMARY shows as.
inline constexpr std::string_view kUntitled = "无标题";

inline constexpr std::string_view kDaily = "daily";
inline constexpr std::string_view kWeekday = "weekday";

// Task text carries no control characters but tab and line feed: libical drops some of the others
// when printing and changes some when parsing, so they would not survive a trip to the server.
bool is_clean_text(std::string_view text);
std::string clean_text(std::string_view text);

// The fields a merge weighs one by one. Completion is one field: whether a task is done and
// when it was done only make sense together.
enum class TaskField { content, completion, urgent, recur, due_date, created_at };

// The column name, for the sync log.
std::string_view field_name(TaskField field);

// Whether the two tasks agree on `field`. Completion times agree to the second: the server keeps
// no milliseconds, so a copy read back must not look changed.
bool same_field(TaskField field, const TaskFields& a, const TaskFields& b);

// `field`'s value as one line of text for the sync log.
std::string field_text(TaskField field, const TaskFields& task);

// Copies `field` (completion: both columns) from `from` into `to`.
void copy_field(TaskField field, const TaskFields& from, TaskFields& to);

inline constexpr TaskField kAllFields[] = {TaskField::content,  TaskField::completion,
                                           TaskField::urgent,   TaskField::recur,
                                           TaskField::due_date, TaskField::created_at};

}  // namespace quillet::sync
