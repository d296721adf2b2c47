/*
 * Maps between libical recurrence rules and the board's two recurrences, kDaily and kWeekday, in
 * both directions. A rule qualifies only when it has interval 1, no count, no until, no rscale and
 * no BY-lists other than BYDAY. Then FREQ=DAILY with no BYDAY maps to kDaily, and FREQ=WEEKLY with
 * exactly Monday to Friday maps to kWeekday.
 */
#include "sync/recur_rule.h"

#include "sync/task_fields.h"

#include <cstdlib>
#include <string>

namespace quillet::sync {

namespace {

bool is_empty(const short* list) {
  // libical ends each BY-list with ICAL_RECURRENCE_ARRAY_MAX, so an empty list holds that marker
  // in its first slot.
  return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// BYDAY names each of Monday to Friday once, without positions, and nothing else.
bool is_working_week(const short* by_day) {
  unsigned seen = 0;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const auto day = icalrecurrencetype_day_day_of_week(by_day[i]);
    if (icalrecurrencetype_day_position(by_day[i]) != 0 || day < ICAL_MONDAY_WEEKDAY ||
        day > ICAL_FRIDAY_WEEKDAY || (seen & (1u << day)) != 0) {
      return false;
    }
    seen |= 1u << day;
  }
  unsigned working_week = 0;
  for (int day = ICAL_MONDAY_WEEKDAY; day <= ICAL_FRIDAY_WEEKDAY; ++day) working_week |= 1u << day;
  // MO,TU,WE,TH, for example, lacks Friday's bit and fails here.
  return seen == working_week;
}

}  // namespace

std::optional<std::string_view> local_recur_of(const icalrecurrencetype& rule) {
  const bool plain = rule.interval == 1 && rule.count == 0 && icaltime_is_null_time(rule.until) &&
                     is_empty(rule.by_second) && is_empty(rule.by_minute) &&
                     is_empty(rule.by_hour) && is_empty(rule.by_month_day) &&
                     is_empty(rule.by_year_day) && is_empty(rule.by_week_no) &&
                     is_empty(rule.by_month) && is_empty(rule.by_set_pos) &&
                     (rule.rscale == nullptr || *rule.rscale == '\0');
  if (!plain) return std::nullopt;
  if (rule.freq == ICAL_DAILY_RECURRENCE && is_empty(rule.by_day)) return kDaily;
  if (rule.freq == ICAL_WEEKLY_RECURRENCE && is_working_week(rule.by_day)) return kWeekday;
  return std::nullopt;
}

std::optional<std::string_view> local_recur_of_text(std::string_view value) {
  const std::string text(value);
  icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
  // Clears the library's thread-local error code so that an unreadable rule leaves no error behind
  // for later calls.
  icalerror_clear_errno();
  const auto recur = local_recur_of(rule);
  // Parsed on its own, the rule's calendar scale is the caller's to free.
  std::free(rule.rscale);
  return recur;
}

std::optional<std::string_view> rule_text_of(std::string_view recur) {
  if (recur == kDaily) return "FREQ=DAILY";
  // This is the form is_working_week accepts, so the rule reads back as kWeekday.
  if (recur == kWeekday) return "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
  return std::nullopt;
}

}  // namespace quillet::sync
