#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillet::sync {

// Request bodies for a calendar server, UTF-8 XML, each sent with kXmlContentType
// (dav_names.h). Text we put in them (names, tokens, hrefs) is escaped; text XML cannot carry at
// all (invalid UTF-8, control characters) is refused rather than sent mangled.

// PROPFIND, Depth 0, on the user's URL: who is logged in.
std::string current_user_principal_propfind();
// PROPFIND, Depth 0, on the principal: where its calendars live.
std::string calendar_home_set_propfind();
// PROPFIND, Depth 1, on the calendar home: each calendar with what the sync needs to choose one
// and to see whether it changed.
std::string calendar_list_propfind();

// REPORT sync-collection, Depth 0 by the protocol: the changes since `sync_token` (empty for
// the first sync), with their ETags.
Result<std::string> sync_collection_report(std::string_view sync_token);
// REPORT calendar-query, Depth 1: every task's href and ETag, for servers without
// sync-collection.
std::string todo_etags_query();
// REPORT calendar-multiget: the ETag and iCalendar text of each href.
Result<std::string> calendar_multiget(const std::vector<std::string>& hrefs);

struct CalendarLook {
  std::optional<std::string> display_name;
  std::optional<std::string> color;  // "#RRGGBB" or "#RRGGBBAA"
};

// MKCALENDAR: a new calendar for tasks only.
Result<std::string> make_calendar_body(const CalendarLook& look);
// PROPPATCH: a new name and/or colour; refused when neither is given.
Result<std::string> change_calendar_body(const CalendarLook& look);

}  // namespace quillet::sync
