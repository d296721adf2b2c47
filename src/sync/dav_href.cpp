/*
 * Turns the hrefs in a server's answers into full URLs read against the request URL, and compares
 * resource paths loosely. An absolute href goes through parse_server_url and must share the
 * request's origin. A relative href starts from a copy of the request URL, and only its path and
 * query are replaced.
 */
#include "sync/dav_href.h"

#include <cctype>

#include "sync/safe_xml.h"
#include "sync/url_text.h"

namespace quillet::sync {
namespace {

// An href starting with "scheme:" (RFC 3986: a letter, then letters, digits, '+', '-', '.').
bool has_scheme(std::string_view href) {
  const auto colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // A '/', '?' or '#' before the colon makes the href a path: "a/b:c" has no scheme, while "tel:1"
  // has one. When none of them occurs, find_first_of gives npos, which is larger than any colon.
  if (href.find_first_of("/?#") < colon) return false;
  if (!std::isalpha(static_cast<unsigned char>(href.front()))) return false;
  for (const char c : href.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

Result<ServerUrl> on_same_server(const ServerUrl& request_url, std::string_view absolute) {
  auto url = parse_server_url(absolute);
  if (!url.is_ok() || !url.value().same_origin(request_url)) {
    return Result<ServerUrl>::error("an href on another server was refused");
  }
  return url;
}

std::string folder_of(const std::string& path) {
  // "/cal/task.ics" gives "/cal/"; a path with no slash gives an empty folder, because npos + 1
  // wraps to 0.
  return path.substr(0, path.rfind('/') + 1);
}

std::string without_trailing_slash(std::string path) {
  // A lone "/" is kept, so the root path still compares as itself.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

Result<ServerUrl> resolve_href(const ServerUrl& request_url, std::string_view href) {
  using R = Result<ServerUrl>;
  href = trim_xml_space(href);
  if (href.empty()) return R::error("an empty href");
  for (const char c : href) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return R::error("an href with control characters");
  }
  // A network-path href takes the request's scheme and must then match the request's origin, like
  // any other absolute URL.
  if (href.starts_with("//"))
    return on_same_server(request_url, request_url.scheme + ":" + std::string(href));
  if (has_scheme(href)) return on_same_server(request_url, href);

  href = href.substr(0, href.find('#'));
  ServerUrl url = request_url;
  const auto question = href.find('?');
  std::string_view path = href.substr(0, question);
  // A '?' in the href replaces the request's query, and a path without one clears it. An href with
  // neither (such as "#top") leaves the request URL as it was.
  if (question != std::string_view::npos) {
    url.query = escape_url_text(href.substr(question + 1));
  } else if (!path.empty()) {
    url.query.clear();
  }
  if (path.starts_with('/')) {
    url.path = remove_dot_segments(escape_url_text(path));
  } else if (!path.empty()) {
    // A relative path is joined to the request's folder, so request path "/cal/a.ics" with href
    // "b.ics" gives "/cal/b.ics" before remove_dot_segments runs.
    url.path = remove_dot_segments(folder_of(request_url.path) + escape_url_text(path));
  }
  return url;
}

bool same_resource_path(std::string_view a, std::string_view b) {
  return without_trailing_slash(normalise_escapes(a)) ==
         without_trailing_slash(normalise_escapes(b));
}

bool same_resource(const ServerUrl& a, const ServerUrl& b) {
  return a.same_origin(b) && same_resource_path(a.path, b.path) &&
         normalise_escapes(a.query) == normalise_escapes(b.query);
}

}  // namespace quillet::sync
