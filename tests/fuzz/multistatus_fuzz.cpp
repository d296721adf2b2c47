// A calendar server's answer, any bytes: read as a multistatus and as an error body, each href
// resolved against a request URL. Either refused with a reason or read within the caps; never a
// crash, never a read of anything but the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "sync/dav_error.h"
#include "sync/dav_href.h"
#include "sync/dav_limits.h"
#include "sync/multistatus.h"
#include "sync/server_url.h"

namespace {

using namespace quillet::sync;

void check_text(const std::optional<std::string>& text) {
  if (text && text->size() > kMaxPropertyTextBytes) std::abort();
}

void check_response(const DavResponse& response, const ServerUrl& request) {
  if (response.href.empty() || response.href.size() > kMaxPropertyTextBytes) std::abort();
  for (const auto* text : {&response.etag, &response.calendar_data, &response.display_name,
                           &response.calendar_color, &response.ctag, &response.sync_token}) {
    check_text(*text);
  }
  const auto resolved = resolve_href(request, response.href);
  if (resolved.is_ok()) {
    if (!resolved.value().same_origin(request)) std::abort();
    if (!same_resource(resolved.value(), resolved.value())) std::abort();
  } else if (resolved.message().empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ServerUrl request = parse_server_url("https://dav.example/cal/tasks/").value();
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const auto answer = read_multistatus(body);
  if (answer.is_ok()) {
    if (answer.value().sync_token && answer.value().sync_token->size() > kMaxPropertyTextBytes) {
      std::abort();
    }
    for (const DavResponse& response : answer.value().responses) check_response(response, request);
  } else if (answer.message().empty()) {
    std::abort();
  }

  const auto error = read_dav_error(body);
  if (!error.is_ok() && error.message().empty()) std::abort();
  return 0;
}
