#pragma once

#include <string>
#include <string_view>

#include "base/outcome.h"
#include "sync/server_url.h"

namespace quillet::sync {

// The resource an href of a server's answer names, read against the URL the request went to:
// an absolute path, a path relative to the request's folder, or an absolute URL. Percent-encoding
// stays as the server wrote it (only characters a URL cannot carry are encoded). An absolute
// URL on another scheme, host or port is refused: the account's password must never follow it.
Result<ServerUrl> resolve_href(const ServerUrl& request_url, std::string_view href);

// Whether two paths name the same resource: a trailing slash and the case of percent-escapes
// do not matter, nor does escaping a character that needs none.
bool same_resource_path(std::string_view a, std::string_view b);
bool same_resource(const ServerUrl& a, const ServerUrl& b);

}  // namespace quillet::sync
