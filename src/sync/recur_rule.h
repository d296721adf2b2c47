#pragma once

#include <libical/ical.h>

#include <optional>
#include <string_view>

namespace quillet::sync {

// The board's recurrence a server's rule stands for: "daily" for FREQ=DAILY, "weekday" for
// FREQ=WEEKLY on Monday to Friday; nothing for any other rule (an interval, a count, an end,
// other days...), which the board does not repeat and leaves as it is on the server.
std::optional<std::string_view> local_recur_of(const icalrecurrencetype& rule);

// The same for an RRULE's value as text.
std::optional<std::string_view> local_recur_of_text(std::string_view value);

// The RRULE value written for a board recurrence; nothing for an unknown one.
std::optional<std::string_view> rule_text_of(std::string_view recur);

}  // namespace quillet::sync
