#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "sync/dav_names.h"

namespace quillet::sync {

// A request body for a calendar server and the Content-Type to send it with (some servers
// refuse a PROPFIND or REPORT body without one).
struct DavBody {
  std::string xml;  // UTF-8
  std::string content_type = kXmlContentType;
};

// Text we put in a body (names, tokens, hrefs) is escaped; text XML cannot carry at all
// (invalid UTF-8, control characters) is refused rather than sent mangled.

// PROPFIND, Depth 0, on the user's URL: who is logged in.
DavBody current_user_principal_propfind();
// PROPFIND, Depth 0, on the principal: where its calendars live.
DavBody calendar_home_set_propfind();
// PROPFIND, Depth 1, on the calendar home: each calendar with what the sync needs to choose one
// and to see whether it changed.
DavBody calendar_list_propfind();

// REPORT sync-collection, Depth 0 by the protocol: the changes since `sync_token` (empty for
// the first sync), with their ETags.
Result<DavBody> sync_collection_report(std::string_view sync_token);
// REPORT calendar-query, Depth 1: every task's href and ETag, for servers without
// sync-collection.
DavBody todo_etags_query();
// REPORT calendar-multiget: the ETag and iCalendar text of each href.
Result<DavBody> calendar_multiget(const std::vector<std::string>& hrefs);

struct CalendarLook {
  std::optional<std::string> display_name;
  std::optional<std::string> color;  // "#RRGGBB" or "#RRGGBBAA"
};

// MKCALENDAR: a new calendar for tasks only.
Result<DavBody> make_calendar_body(const CalendarLook& look);
// PROPPATCH: a new name and/or colour; refused when neither is given.
Result<DavBody> change_calendar_body(const CalendarLook& look);

}  // namespace quillet::sync
