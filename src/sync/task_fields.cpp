/*
 * Compares, prints and copies one task field at a time for the merge, and strips control
 * characters from task text. The switches cover every TaskField; completion groups done and
 * completed_at, so each helper treats the two columns together. same_field relies on parse_iso_utc
 * to compare completion times by instant rather than by text.
 */
#include "sync/task_fields.h"

#include "sync/time_text.h"

namespace quillet::sync {

namespace {

std::string optional_text(const std::optional<std::string>& value) {
  // A NULL column prints as a fixed placeholder, so the log tells it apart from an empty string.
  return value ? *value : std::string("(无)");
}

bool same_instant(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Equal texts, or two NULLs, agree at once. Otherwise both must parse to the same second, so
  // "2026-12-13T20:45:00.000Z" and "2026-12-13T20:45:00Z" agree, while an unparsable text matches
  // only an identical one.
  if (a == b) return true;
  if (!a || !b) return false;
  const auto at_a = parse_iso_utc(*a), at_b = parse_iso_utc(*b);
  return at_a && at_b && *at_a == *at_b;
}

bool is_control(char c) {
  // The cast makes bytes of 0x80 and above, such as UTF-8, never count as control characters;
  // carriage return does count.
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

}  // namespace

bool is_clean_text(std::string_view text) {
  for (char c : text) {
    if (is_control(c)) return false;
  }
  return true;
}

std::string clean_text(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (!is_control(c)) clean.push_back(c);
  }
  return clean;
}

std::string_view field_name(TaskField field) {
  switch (field) {
    case TaskField::content:
      return "content";
    case TaskField::completion:
      return "done";
    case TaskField::urgent:
      return "urgent";
    case TaskField::recur:
      return "recur";
    case TaskField::due_date:
      return "due_date";
    case TaskField::created_at:
      return "created_at";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

bool same_field(TaskField field, const TaskFields& a, const TaskFields& b) {
  switch (field) {
    case TaskField::content:
      return a.content == b.content;
    case TaskField::completion:
      // An open task's completion time means nothing.
      return a.done == b.done && (!a.done || same_instant(a.completed_at, b.completed_at));
    case TaskField::urgent:
      return a.urgent == b.urgent;
    case TaskField::recur:
      return a.recur == b.recur;
    case TaskField::due_date:
      return a.due_date == b.due_date;
    case TaskField::created_at:
      return a.created_at == b.created_at;
  }
  return false;
}

std::string field_text(TaskField field, const TaskFields& task) {
  switch (field) {
    case TaskField::content:
      return task.content;
    case TaskField::completion:
      // A done task with no time logs as "1 " followed by the placeholder.
      return task.done ? "1 " + optional_text(task.completed_at) : "0";
    case TaskField::urgent:
      return task.urgent ? "1" : "0";
    case TaskField::recur:
      return optional_text(task.recur);
    case TaskField::due_date:
      return optional_text(task.due_date);
    case TaskField::created_at:
      return optional_text(task.created_at);
  }
  return {};
}

void copy_field(TaskField field, const TaskFields& from, TaskFields& to) {
  switch (field) {
    case TaskField::content:
      to.content = from.content;
      break;
    case TaskField::completion:
      to.done = from.done;
      to.completed_at = from.completed_at;
      break;
    case TaskField::urgent:
      to.urgent = from.urgent;
      break;
    case TaskField::recur:
      to.recur = from.recur;
      break;
    case TaskField::due_date:
      to.due_date = from.due_date;
      break;
    case TaskField::created_at:
      to.created_at = from.created_at;
      break;
  }
}

}  // namespace quillet::sync
