#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet {

struct HttpRequest {
  std::string method;  // GET, PUT, DELETE, PROPFIND, REPORT, MKCALENDAR, PROPPATCH...
  std::string url;     // absolute http:// or https:// URL
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent only when not empty
};

struct HttpResponse {
  // 0 when no answer came: refused, unreachable, a certificate not trusted, the time limit, an
  // answer over the size cap, cancelled. `failure` then says which, briefly.
  int status = 0;
  std::string failure;
  // Header names in lower case, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> header(std::string_view lower_case_name) const {
    for (const auto& [name, value] : headers) {
      if (name == lower_case_name) return value;
    }
    return std::nullopt;
  }
};

struct HttpLimits {
  std::size_t max_body = 64u << 20;  // an answer larger than this is refused, not kept
  unsigned timeout_seconds = 30;     // for connecting, and for each read of the answer
};

// One client per thread that syncs: every call but cancel() comes from the thread that made the
// first send(), which also destroys it. Certificates are checked against the system's store;
// redirects are answered as they are (3xx), never followed with the user's credentials.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Blocks until the whole answer, a failure, or cancel().
  virtual HttpResponse send(const HttpRequest& request) = 0;
  // From any thread: ends the send in progress, and every later one, with a failure.
  virtual void cancel() = 0;
};

}  // namespace quillet
