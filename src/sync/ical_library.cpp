/*
 * Wraps libical for the sync code: a once-only set-up, ownership helpers for strings and
 * properties the library allocates, and conversions from libical times to instants and day text.
 * Times usually pass through zoned_time, which attaches a zone to a property's date-time, and then
 * go to instant_of or local_day_of. A time with no zone that is not UTC is treated as floating and
 * read through parse_local_time. date_text and local_date_text do the formatting.
 */
#include "sync/ical_library.h"

#include "sync/time_text.h"

#include <mutex>

namespace quillet::sync {

void prepare_libical() {
  static std::once_flag once;
  std::call_once(once, [] {
    icalerror_set_errors_are_fatal(0);
    ical_set_unknown_token_handling_setting(ICAL_ASSUME_IANA_TOKEN);
  });
}

std::string take_library_string(char* text) {
  if (text == nullptr) return {};
  std::string copy(text);
  // The copy is taken before the buffer is freed; a null pointer gives an empty string and frees
  // nothing.
  icalmemory_free_buffer(text);
  return copy;
}

std::string printed(icalproperty* property) {
  // Wrapping the property first frees it when the function returns, whatever the print gives back.
  Property owner(property);
  std::string text = take_library_string(icalproperty_as_ical_string_r(owner.get()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

namespace {

std::optional<std::chrono::year_month_day> day_of(const icaltimetype& time) {
  const std::chrono::year_month_day day{std::chrono::year(time.year),
                                        std::chrono::month(unsigned(time.month)),
                                        std::chrono::day(unsigned(time.day))};
  // Checked after building because year_month_day takes any numbers: day.ok() rejects a date such
  // as February 30, and years are held to 1 to 9999.
  if (time.year < 1 || time.year > 9999 || !day.ok()) return std::nullopt;
  return day;
}

}  // namespace

std::optional<std::chrono::sys_seconds> instant_of(icaltimetype time) {
  if (icaltime_is_null_time(time) || time.is_date || !icaltime_is_valid_time(time)) {
    return std::nullopt;
  }
  const auto day = day_of(time);
  if (!day || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
      time.second < 0 || time.second > 60) {
    return std::nullopt;
  }
  if (time.zone == nullptr && !icaltime_is_utc(time)) {
    // "YYYY-MM-DD HH:MM:SS" is 19 characters, which fits this 24-byte buffer with its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", date_text(*day).c_str(), time.hour,
                  time.minute, time.second);
    return parse_local_time(text);
  }
  // The const_cast is there because libical's conversion takes a non-const zone pointer.
  const auto zone = icaltime_is_utc(time) ? icaltimezone_get_utc_timezone()
                                          : const_cast<icaltimezone*>(time.zone);
  return std::chrono::sys_seconds(std::chrono::seconds(icaltime_as_timet_with_zone(time, zone)));
}

icaltimetype zoned_time(icalproperty* property, icalcomponent* component) {
  icaltimetype time = icalproperty_get_datetime_with_component(property, component);
  // Only a floating date-time goes on to the built-in lookup; a resolved zone, a date or a UTC
  // time comes back unchanged.
  if (time.zone != nullptr || time.is_date || icaltime_is_utc(time)) return time;
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
  if (name != nullptr && *name != '\0') {
    // An unknown or empty name leaves the zone null, so the time stays floating.
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(name)) time.zone = zone;
  }
  return time;
}

std::optional<std::string> local_day_of(icaltimetype time) {
  if (icaltime_is_null_time(time)) return std::nullopt;
  // Dates and floating times keep their own calendar day; zoned and UTC times are turned into an
  // instant first, so 23:30 UTC may fall on the next local day.
  if (time.is_date || (time.zone == nullptr && !icaltime_is_utc(time))) {
    const auto day = day_of(time);
    if (!day) return std::nullopt;
    return date_text(*day);
  }
  const auto at = instant_of(time);
  if (!at) return std::nullopt;
  return local_date_text(*at);
}

}  // namespace quillet::sync
