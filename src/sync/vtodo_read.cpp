/*
 * Parses one calendar object from the server into a ServerTask. read_vtodo first screens the raw
 * text for size, strict UTF-8, NUL bytes, a calendar opening, unpaired CRs and content-line
 * structure. Input that the library and the line editor might split differently is refused before
 * any parse. It then parses with libical, requires exactly one VTODO without RECURRENCE-ID, and
 * hands that master to task_of. The property helpers return nothing or null when the property is
 * absent, so each caller decides its own fallback.
 */
#include "sync/vtodo_read.h"

#include "sync/content_lines.h"
#include "sync/ical_library.h"
#include "sync/recur_rule.h"
#include "sync/time_text.h"
#include "text/unicode.h"

#include <cctype>
#include <vector>

namespace quillet::sync {

namespace {

// Accepts text whose first non-space characters, after an optional three-byte prefix, match
// BEGIN:VCALENDAR in any letter case; e.g. leading blank lines then "begin:vcalendar" passes,
// "BEGIN:VTODO" fails. Only those 15 characters are compared, so what follows them is left to the
// later checks.
bool starts_like_a_calendar(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  constexpr std::string_view kBegin = "BEGIN:VCALENDAR";
  // Shorter text cannot hold the marker, and this also keeps the comparison loop below in range.
  if (text.size() < kBegin.size()) return false;
  for (std::size_t i = 0; i < kBegin.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != kBegin[i]) return false;
  }
  return true;
}

// A CR is allowed only as part of a line end; the library and the editor would split lines
// differently around one that is not.
bool has_lone_carriage_return(std::string_view text) {
  // Each CR must be followed directly by LF; a CR as the very last byte also counts as unpaired.
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != '\n') return true;
  }
  return false;
}

// The VTODOs of the calendar without RECURRENCE-ID.
std::vector<icalcomponent*> masters_of(icalcomponent* calendar) {
  std::vector<icalcomponent*> masters;
  for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
    // An empty result here means the calendar only holds overrides of single occurrences.
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) == nullptr) {
      masters.push_back(todo);
    }
  }
  return masters;
}

// Nothing when the property is absent; otherwise the time as zoned_time reads it from the property
// and its component, turned into an instant by instant_of.
std::optional<std::chrono::sys_seconds> instant_property(icalcomponent* todo,
                                                         icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(todo, kind);
  if (property == nullptr) return std::nullopt;
  return instant_of(zoned_time(property, todo));
}

// Null when the property is absent; task_of copies the text into a std::string at once.
const char* text_property(icalcomponent* todo, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(todo, kind);
  if (property == nullptr) return nullptr;
  const char* text = icalvalue_get_text(icalproperty_get_value(property));
  return text;
}

ServerTask task_of(icalcomponent* todo) {
  ServerTask task;
  const char* uid = text_property(todo, ICAL_UID_PROPERTY);
  // A missing UID becomes empty here, and read_vtodo then refuses the object.
  task.uid = uid ? uid : "";

  TaskFields& fields = task.fields;
  const char* summary = text_property(todo, ICAL_SUMMARY_PROPERTY);
  fields.content = summary != nullptr ? clean_text(summary) : std::string();
  // A missing summary, or one that clean_text reduces to nothing, reads as kUntitled; the writer's
  // edit_content maps kUntitled back to an empty SUMMARY.
  if (fields.content.empty()) fields.content = std::string(kUntitled);

  icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
  const auto completed = instant_property(todo, ICAL_COMPLETED_PROPERTY);
  task.last_modified = instant_property(todo, ICAL_LASTMODIFIED_PROPERTY);
  // Done when STATUS is COMPLETED or when any COMPLETED property is present, even one whose time
  // instant_property could not turn into an instant.
  fields.done = (status != nullptr && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED) ||
                icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
  if (fields.done) {
    // Records that the time did not come from COMPLETED, so the writer knows its own new stamps
    // would move it and writes COMPLETED explicitly.
    task.completion_from_stamps = !completed;
    // Fallback order is COMPLETED, then LAST-MODIFIED, then DTSTAMP; with none readable,
    // completed_at stays unset.
    auto at = completed ? completed : task.last_modified;
    if (!at) at = instant_property(todo, ICAL_DTSTAMP_PROPERTY);
    if (at) fields.completed_at = iso_utc_text(*at);
  }

  if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
    task.priority = icalproperty_get_priority(priority);
    // PRIORITY 1 to 4 reads as urgent, e.g. 3 is urgent while 0 and 5 are not; the raw number is
    // kept in priority.
    fields.urgent = *task.priority >= 1 && *task.priority <= 4;
  }

  if (icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
    // has_due tells the writer the server copy already has a day, which decides whether a locally
    // moved day is sent.
    task.has_due = true;
    fields.due_date = local_day_of(zoned_time(due, todo));
  }
  if (icalproperty* start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY)) {
    task.start_date = local_day_of(zoned_time(start, todo));
  }

  // Only the first RRULE that local_recur_of maps is taken; rules it cannot map are skipped, and
  // recur stays unset when none maps.
  for (icalproperty* rule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
       rule != nullptr; rule = icalcomponent_get_next_property(todo, ICAL_RRULE_PROPERTY)) {
    if (auto recur = local_recur_of(icalproperty_get_rrule(rule))) {
      fields.recur = std::string(*recur);
      break;
    }
  }

  if (const auto created = instant_property(todo, ICAL_CREATED_PROPERTY)) {
    // CREATED is kept as local time text; the writer parses it back with parse_local_time.
    fields.created_at = local_time_text(*created);
  }
  return task;
}

}  // namespace

Result<ServerTask> read_vtodo(std::string_view text) {
  // The checks run cheapest first and all on raw text; exactly kMaxObjectSize bytes is still
  // accepted.
  if (text.size() > kMaxObjectSize) return Result<ServerTask>::error("超过 1 MiB 的大小上限");
  // A NUL is refused because the parser gets a C string and would stop there, reading less than
  // the line checks saw.
  if (!is_valid_utf8(text) || text.find('\0') != std::string_view::npos) {
    return Result<ServerTask>::error("不是有效的 UTF-8 文本");
  }
  if (!starts_like_a_calendar(text)) return Result<ServerTask>::error("不是日历数据");
  if (has_lone_carriage_return(text)) return Result<ServerTask>::error("含有不成对的回车符");
  // The content lines checked here are split as the writer's line editor splits them, and any
  // fault text is passed on unchanged.
  if (auto fault = structure_fault(split_content_lines(text))) {
    return Result<ServerTask>::error(*fault);
  }
  prepare_libical();
  // The copy supplies the terminating NUL that c_str needs and a string_view does not guarantee.
  const std::string terminated(text);
  Component root(icalparser_parse_string(terminated.c_str()));
  // Clears the library's error state so a failed parse does not leave it set for later calls.
  icalerror_clear_errno();
  if (!root) return Result<ServerTask>::error("日历数据不完整");
  // Any root other than a VCALENDAR gets the several-calendars reason.
  if (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
    return Result<ServerTask>::error("含有多个日历");
  }
  // A calendar with no VTODO at all and one with only overrides are told apart, each with its own
  // reason.
  if (icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT) == nullptr) {
    return Result<ServerTask>::error("没有待办事项");
  }
  const auto masters = masters_of(root.get());
  if (masters.empty()) return Result<ServerTask>::error("只有单次重复的改动，没有待办事项本身");
  if (masters.size() > 1) return Result<ServerTask>::error("含有多个待办事项");
  // Only the master is mapped; overrides of single occurrences are not read.
  ServerTask task = task_of(masters.front());
  if (task.uid.empty()) return Result<ServerTask>::error("待办事项没有 UID");
  return task;
}

}  // namespace quillet::sync
