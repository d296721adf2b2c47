#include "sync/vtodo_write.h"

#include "sync/content_lines.h"
#include "sync/ical_library.h"
#include "sync/recur_rule.h"
#include "sync/time_text.h"
#include "sync/todo_edit.h"
#include "sync/vtodo_read.h"
#include "text/unicode.h"

#include <optional>

namespace quillet::sync {

namespace {

using std::chrono::sys_seconds;

// Each optional field is checked only when set, and the first fault found is returned; later steps
// dereference these parse results without checking, so this must pass before any edit.
std::optional<std::string> fault_in(const TaskFields& local) {
  if (!is_valid_utf8(local.content) || !is_clean_text(local.content)) {
    return "任务内容不是有效的文本";
  }
  if (local.recur && !rule_text_of(*local.recur)) return "未知的重复方式：" + *local.recur;
  if (local.due_date && !parse_date(*local.due_date)) return "日期无效：" + *local.due_date;
  if (local.completed_at && !parse_iso_utc(*local.completed_at)) {
    return "完成时间无效：" + *local.completed_at;
  }
  if (local.created_at && !parse_local_time(*local.created_at)) {
    return "创建时间无效：" + *local.created_at;
  }
  return std::nullopt;
}

// A UTC date-time, not a date, from the instant's seconds since the epoch.
icaltimetype utc_time(sys_seconds at) {
  return icaltime_from_timet_with_zone(std::time_t(at.time_since_epoch().count()), 0,
                                       icaltimezone_get_utc_timezone());
}

icaltimetype date_value(std::string_view day) {
  // The day must already have passed parse_date in fault_in; the result is dereferenced here
  // unchecked.
  const auto date = *parse_date(day);
  icaltimetype time = icaltime_null_date();
  time.year = int(date.year());
  time.month = int(unsigned(date.month()));
  time.day = int(unsigned(date.day()));
  return time;
}

// Adds VALUE=DATE explicitly so the printed property reads back as a day rather than a date-time.
std::string date_property(icalproperty* (*make)(icaltimetype), std::string_view day) {
  icalproperty* property = make(date_value(day));
  icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_DATE));
  return printed(property);
}

// Used as a removal filter so only RRULE lines the reader maps to a local recurrence go; other
// rules on the copy stay.
bool is_local_rule(std::string_view value) {
  return local_recur_of_text(value).has_value();
}

void set_status(TodoEdit& todo, icalproperty_status status) {
  // set_value gets one lambda that makes a new property and one that sets the status on an
  // existing property.
  todo.set_value(
      "STATUS", [&] { return icalproperty_new_status(status); },
      [&](icalproperty* property) { icalproperty_set_status(property, status); });
}

void set_completed(TodoEdit& todo, const std::string& completed_at) {
  // completed_at must already be valid ISO UTC text, as fault_in or edit ensure; it is parsed here
  // unchecked.
  todo.set("COMPLETED",
           printed(icalproperty_new_completed(utc_time(*parse_iso_utc(completed_at)))));
}

void edit_content(TodoEdit& todo, const std::string& content) {
  // The reader shows a missing or empty SUMMARY as kUntitled, so writing kUntitled sets SUMMARY to
  // nothing and the copy reads back as kUntitled again.
  if (content == kUntitled) {
    todo.set("SUMMARY", {});
    return;
  }
  todo.set_value(
      "SUMMARY", [&] { return icalproperty_new_summary(content.c_str()); },
      [&](icalproperty* property) { icalproperty_set_summary(property, content.c_str()); });
}

void edit_completion(TodoEdit& todo, const TaskFields& expected) {
  // Done writes STATUS, COMPLETED and 100 percent; edit has already filled expected.completed_at
  // for any done task. Not done resets STATUS and removes the other two.
  if (expected.done) {
    set_status(todo, ICAL_STATUS_COMPLETED);
    set_completed(todo, *expected.completed_at);
    todo.set("PERCENT-COMPLETE", printed(icalproperty_new_percentcomplete(100)));
  } else {
    set_status(todo, ICAL_STATUS_NEEDSACTION);
    todo.remove("COMPLETED");
    todo.remove("PERCENT-COMPLETE");
  }
}

void edit_urgency(TodoEdit& todo, bool urgent) {
  // Only called when urgency differs: 1 reads back as urgent and 0 does not, so a server priority
  // such as 7 stays while urgency is unchanged.
  const int priority = urgent ? 1 : 0;
  todo.set_value(
      "PRIORITY", [&] { return icalproperty_new_priority(priority); },
      [&](icalproperty* property) { icalproperty_set_priority(property, priority); });
}

void edit_day(TodoEdit& todo, const ServerTask& kept, const std::string& day) {
  // DUE is written as a date and DURATION removed; a kept DTSTART day later than the new day,
  // compared as text, is moved to that day.
  todo.set("DUE", date_property(icalproperty_new_due, day));
  // A due day and a duration cannot both be given.
  todo.remove("DURATION");
  if (kept.start_date && *kept.start_date > day) {
    todo.set("DTSTART", date_property(icalproperty_new_dtstart, day));
  }
}

void edit_rule(TodoEdit& todo, const TaskFields& expected, sys_seconds now) {
  // The locally mapped rules are replaced, so clearing recur only removes them.
  todo.remove("RRULE", is_local_rule);
  if (!expected.recur) return;
  // rule_text_of was already checked by fault_in, so the dereference holds.
  const std::string rule(*rule_text_of(*expected.recur));
  todo.set("RRULE", printed(icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str()))));
  // A rule counts from its start.
  if (!todo.has("DTSTART")) {
    const std::string start = expected.due_date ? *expected.due_date : local_date_text(now);
    todo.set("DTSTART", date_property(icalproperty_new_dtstart, start));
  }
}

// Rewrites what differs from the kept copy; returns the fields the result must read as.
TaskFields edit(TodoEdit& todo, const ServerTask& kept, const VtodoWrite& request) {
  // Normalised as the reader would see the result: empty content reads as kUntitled, a not-done
  // task has no completion time, and a missing created_at keeps the server's.
  TaskFields expected = request.local;
  if (expected.content.empty()) expected.content = std::string(kUntitled);
  if (!expected.done) expected.completed_at.reset();
  if (!expected.created_at) expected.created_at = kept.fields.created_at;

  if (!same_field(TaskField::content, expected, kept.fields)) edit_content(todo, expected.content);

  const bool completion_changed = !same_field(TaskField::completion, expected, kept.fields);
  // A done task without a time keeps the server's completion time, or takes now when the copy has
  // none.
  if (expected.done && !expected.completed_at) {
    expected.completed_at =
        kept.fields.completed_at ? *kept.fields.completed_at : iso_utc_text(request.now);
  }
  // Only a change in completion rewrites STATUS, COMPLETED and PERCENT-COMPLETE.
  if (completion_changed) {
    edit_completion(todo, expected);
  } else if (expected.done && kept.completion_from_stamps) {
    // A completion time read from the stamps would move with this write's own stamps.
    set_completed(todo, *expected.completed_at);
  }

  if (expected.urgent != kept.fields.urgent) edit_urgency(todo, expected.urgent);

  // The day is sent only when it differs and the copy already has a day or write_day allows it;
  // otherwise expected takes the kept day, since the copy reads back with that. E.g. an open
  // dayless task moved to today locally, with write_day false, keeps no DUE.
  if (expected.due_date && (kept.has_due || request.write_day) &&
      expected.due_date != kept.fields.due_date) {
    edit_day(todo, kept, *expected.due_date);
  } else {
    expected.due_date = kept.fields.due_date;
  }

  // Setting, clearing and changing the rule all count as a difference here.
  if (expected.recur != kept.fields.recur) edit_rule(todo, expected, request.now);

  // created_at was defaulted to the kept value above, so this fires only for a differing local
  // time, such as a new object's.
  if (expected.created_at != kept.fields.created_at) {
    const sys_seconds at = *parse_local_time(*expected.created_at);
    todo.set("CREATED", printed(icalproperty_new_created(utc_time(at))));
  }

  // Both stamps are rewritten with now on every edit, which is why a stamp-derived completion time
  // is pinned above.
  todo.set("DTSTAMP", printed(icalproperty_new_dtstamp(utc_time(request.now))));
  todo.set("LAST-MODIFIED", printed(icalproperty_new_lastmodified(utc_time(request.now))));
  return expected;
}

// Holds only VERSION, PRODID, UID and a NEEDS-ACTION STATUS; it is then edited like a server copy,
// so a new task's fields go through the same edit path.
std::string new_calendar(const VtodoWrite& request) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  text += printed(icalproperty_new_prodid(request.product_id.c_str())) + "\r\n";
  text += "BEGIN:VTODO\r\n";
  text += printed(icalproperty_new_uid(request.uid.c_str())) + "\r\n";
  text += "STATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  return text;
}

}  // namespace

Result<std::string> write_vtodo(const VtodoWrite& request) {
  using Written = Result<std::string>;
  // Local fields are checked first because edit dereferences their parse results.
  if (auto fault = fault_in(request.local)) return Written::error(*fault);
  if (request.uid.empty() || !is_valid_utf8(request.uid) || !is_clean_text(request.uid)) {
    return Written::error("UID 无效");
  }
  prepare_libical();

  VtodoWrite effective = request;
  std::string skeleton;
  // A new object has no copy from the server, so a skeleton is built and edited instead.
  if (!request.kept) {
    if (!is_valid_utf8(request.product_id) || !is_clean_text(request.product_id)) {
      return Written::error("PRODID 无效");
    }
    skeleton = new_calendar(request);
    // effective.kept views skeleton, which must outlive every later use of effective in this call.
    effective.kept = skeleton;
    // Forced so a new object always gets its day, and created_at defaults to now.
    effective.write_day = true;
    if (!effective.local.created_at) effective.local.created_at = local_time_text(request.now);
  }

  const auto kept = read_vtodo(*effective.kept);
  if (!kept.is_ok()) return Written::error("服务器上的副本无法读取：" + kept.message());
  // Refuses to edit a copy that belongs to another task.
  if (kept.value().uid != request.uid) return Written::error("服务器上的副本属于另一个 UID");
  // Edited as text: the library leaves out what it cannot read (unknown properties and
  // parameters, values it does not understand), and the server must get those back unchanged.
  auto lines = split_content_lines(*effective.kept);
  // When the master VTODO's lines cannot be located, the copy is refused rather than rewritten.
  auto todo_lines = find_master_todo(lines);
  if (!todo_lines) return Written::error("服务器上的副本结构不明，无法安全改写");

  TodoEdit todo(std::move(lines), std::move(*todo_lines));
  const TaskFields expected = edit(todo, kept.value(), effective);
  std::string text = todo.text();

  // What goes out must read back as what the board holds.
  const auto written = read_vtodo(text);
  if (!written.is_ok()) return Written::error("改写后的副本无法读取：" + written.message());
  // Every field in kAllFields must match what edit expected, so output the reader would interpret
  // differently fails the write.
  for (TaskField field : kAllFields) {
    if (!same_field(field, written.value().fields, expected)) {
      return Written::error("改写后的副本读回不一致：" + std::string(field_name(field)));
    }
  }
  return text;
}

}  // namespace quillet::sync
