#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillet::sync {

// An http or https address of a calendar server, split and normalised: scheme and host in lower
// case, the port always set, the path never empty, percent-encoding as given.
struct ServerUrl {
  std::string scheme;  // "https" or "http"
  std::string host;    // "example.org", "127.0.0.1", "[::1]"
  int port = 0;
  std::string path;   // starts with '/'
  std::string query;  // without '?'; empty when none

  // "https://example.org" (the port only when it is not the scheme's own).
  std::string origin() const;
  // The whole address, for a request.
  std::string text() const;
  bool same_origin(const ServerUrl& other) const;
};

// Reads an address the user typed or a server sent. Refused: other schemes, user names or
// passwords in the address (the password lives in the keyring, never in a URL), hosts that are
// not plain names or IP literals, bad ports, spaces or control characters.
Result<ServerUrl> parse_server_url(std::string_view text);

// Whether the password may be sent to `url`: https anywhere; plain http only to this machine
// (127.0.0.0/8, ::1, localhost) unless the user allowed plain http.
Outcome check_server_url(const ServerUrl& url, bool allow_plain_http);

// Where to look for the calendars, in order: the address itself, then the well-known CalDAV
// address on its origin.
std::vector<ServerUrl> discovery_start_points(const ServerUrl& user_url);

}  // namespace quillet::sync
