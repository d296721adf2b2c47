#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillet::sync {

// The properties we ask calendar servers for.
enum class DavProperty {
  kEtag,
  kCalendarData,
  kDisplayName,
  kCalendarColor,
  kCtag,
  kSyncToken,
  kResourceType,
  kSupportedComponents,
  kCurrentUserPrincipal,
  kCalendarHomeSet,
};

struct ResourceType {
  bool collection = false;
  bool calendar = false;
  bool principal = false;
};

// One <response> of a 207 answer. Values are filled only for properties that came with 200.
struct DavResponse {
  std::string href;  // as the server wrote it, surrounding white space removed
  // The response's own status when it has one instead of properties: a member removed since the
  // sync token (404), a multiget href that does not exist.
  std::optional<int> status;
  // Every property named in a propstat, with the status it came with (0: unreadable status line).
  std::map<DavProperty, int> property_status;

  std::optional<std::string> etag;
  std::optional<std::string> calendar_data;  // exactly as sent, white space included
  std::optional<std::string> display_name;
  std::optional<std::string> calendar_color;
  std::optional<std::string> ctag;
  std::optional<std::string> sync_token;
  std::optional<ResourceType> resource_type;
  std::optional<std::vector<std::string>> supported_components;    // "VTODO", "VEVENT", ...
  std::optional<std::vector<std::string>> current_user_principal;  // hrefs
  std::optional<std::vector<std::string>> calendar_home_set;       // hrefs

  // Short reasons for what in this response could not be read and was left out.
  std::vector<std::string> problems;

  // The status the property came with, 0 when the server did not mention it.
  int status_of(DavProperty property) const;
};

struct Multistatus {
  std::vector<DavResponse> responses;
  std::optional<std::string> sync_token;  // sync-collection's new token, opaque
  // Responses skipped whole (no href), with why.
  std::vector<std::string> problems;
};

// Reads the body of a 207 Multi-Status answer. A body that is not a safe, well-formed
// multistatus document is refused with a short reason; within one, what cannot be read is left
// out with a reason and the rest is kept.
Result<Multistatus> read_multistatus(std::string_view body);

}  // namespace quillet::sync
