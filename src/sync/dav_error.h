#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillet::sync {

// A precondition or postcondition a server names in the <error> body of a failed request.
struct DavCondition {
  std::string ns;
  std::string name;
};

struct DavError {
  std::vector<DavCondition> conditions;

  bool has(std::string_view ns, std::string_view name) const;
  // The sync token we sent is no longer (or never was) valid: start again from an empty one.
  bool invalid_sync_token() const;
};

// Reads the <DAV:error> body of a 403, 409 or 412 answer.
Result<DavError> read_dav_error(std::string_view body);

}  // namespace quillet::sync
