/*
 * Turns an address a user typed or a server sent into a normalised ServerUrl and decides whether a
 * password may go to it. parse_server_url trims the text and takes the scheme. It then hands the
 * authority to read_host and read_port, and escapes the query and path through the url_text
 * helpers. Scheme and host come out lower-cased, so origin(), same_origin and is_loopback can
 * compare plain strings. discovery_start_points works from an already parsed url and never
 * reparses.
 */
#include "sync/server_url.h"

#include <cctype>

#include "sync/url_text.h"

namespace quillet::sync {
namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

int default_port(std::string_view scheme) {
  return scheme == "https" ? 443 : 80;
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

bool is_ip_literal_char(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

// A host as the address gives it, bracketed for IPv6; the rest of the authority after it.
Result<std::string> read_host(std::string_view authority, std::string_view& rest) {
  using R = Result<std::string>;
  // Bracketed IPv6 literal: only hex digits, ':' and '.' may sit inside, and "[]" or a missing ']'
  // is refused. The host keeps its brackets, so "[::1]:8443" gives host "[::1]" and rest ":8443".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return R::error("a malformed IPv6 address");
    for (const char c : authority.substr(1, close - 1)) {
      if (!is_ip_literal_char(c)) return R::error("a malformed IPv6 address");
    }
    rest = authority.substr(close + 1);
    return lowered(authority.substr(0, close + 1));
  }
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  // Rest keeps the colon, so "example.org:8080" hands ":8080" to read_port; without a colon
  // nothing follows the host.
  rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  if (host.empty()) return R::error("the address has no host");
  for (const char c : host) {
    if (!is_name_char(c)) return R::error("the host name has characters a host cannot have");
  }
  return lowered(host);
}

Result<int> read_port(std::string_view rest, int fallback) {
  using R = Result<int>;
  if (rest.empty() || rest == ":") return fallback;
  // At most five digits may follow the colon, so the sum below stays under 100000. Anything else
  // after the host, such as "]x" after an IPv6 literal, is refused here.
  if (rest.front() != ':' || rest.size() > 6) return R::error("a malformed port");
  int port = 0;
  for (const char c : rest.substr(1)) {
    if (c < '0' || c > '9') return R::error("a malformed port");
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return R::error("a port out of range");
  return port;
}

// Four decimal parts, the first 127, no leading zeros (which some resolvers read as octal).
bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  // The `<=` lets the last part, which ends at host.size(), be read; start then passes the end. A
  // trailing dot leaves an empty part and refuses the host.
  while (start <= host.size()) {
    auto end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

// "[::1]" in any of its spellings: every group zero but the last, which is one.
bool is_ipv6_loopback(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inner = host.substr(1, host.size() - 2);
  if (inner.find('.') != std::string_view::npos) return false;
  const auto gap = inner.find("::");
  if (gap != std::string_view::npos && inner.find("::", gap + 1) != std::string_view::npos) {
    return false;
  }
  int groups = 0;
  int last = -1;
  bool zeros_before_last = true;
  std::size_t start = 0;
  while (start <= inner.size()) {
    auto end = inner.find(':', start);
    if (end == std::string_view::npos) end = inner.size();
    const std::string_view group = inner.substr(start, end - start);
    if (!group.empty()) {
      if (group.size() > 4) return false;
      int value = 0;
      for (const char c : group) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 +
                (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : lower(c) - 'a' + 10);
      }
      if (last > 0) zeros_before_last = false;
      last = value;
      ++groups;
    }
    start = end + 1;
  }
  // Without "::" all eight groups must be written; with it, fewer stand for the elided zeros.
  // "[0:0:0:0:0:0:0:1]" passes with eight groups, "[::1]" with one.
  if (groups > 8 || (gap == std::string_view::npos && groups != 8)) return false;
  return last == 1 && zeros_before_last;
}

bool is_loopback(std::string_view host) {
  return host == "localhost" || is_ipv4_loopback(host) || is_ipv6_loopback(host);
}

}  // namespace

std::string ServerUrl::origin() const {
  std::string text = scheme + "://" + host;
  if (port != default_port(scheme)) text += ":" + std::to_string(port);
  return text;
}

std::string ServerUrl::text() const {
  return origin() + path + (query.empty() ? std::string() : "?" + query);
}

bool ServerUrl::same_origin(const ServerUrl& other) const {
  return scheme == other.scheme && host == other.host && port == other.port;
}

Result<ServerUrl> parse_server_url(std::string_view text) {
  using R = Result<ServerUrl>;
  // Only the ends are trimmed. An inner space fails is_name_char in a host and is percent-encoded
  // in a path or query.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return R::error("the address has control characters");
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return R::error("the address has no scheme");
  ServerUrl url;
  url.scheme = lowered(text.substr(0, colon));
  if (url.scheme != "https" && url.scheme != "http") {
    return R::error("only http and https addresses are supported");
  }
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return R::error("the address has no host");
  rest.remove_prefix(2);

  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return R::error("a user name or password does not belong in the address");
  }
  std::string_view after_host;
  auto host = read_host(authority, after_host);
  if (!host.is_ok()) return R::error(host.message());
  url.host = host.value();
  auto port = read_port(after_host, default_port(url.scheme));
  if (!port.is_ok()) return R::error(port.message());
  url.port = port.value();

  // The fragment is cut before the query is split off, so a '?' inside the fragment is not read as
  // a query.
  rest = rest.substr(0, rest.find('#'));
  const auto question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = escape_url_text(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // Escaping runs before dot segments are resolved, so "/a/../b c" becomes "/b%20c".
  url.path = rest.empty() ? "/" : remove_dot_segments(escape_url_text(rest));
  return url;
}

Outcome check_server_url(const ServerUrl& url, bool allow_plain_http) {
  if (url.scheme == "https") return Outcome::ok();
  if (url.scheme == "http" && (allow_plain_http || is_loopback(url.host))) return Outcome::ok();
  if (url.scheme == "http") {
    return Outcome::error("plain http is only used to this computer; the server needs https");
  }
  return Outcome::error("only http and https addresses are supported");
}

std::vector<ServerUrl> discovery_start_points(const ServerUrl& user_url) {
  std::vector<ServerUrl> points{user_url};
  ServerUrl well_known = user_url;
  well_known.path = "/.well-known/caldav";
  well_known.query.clear();
  if (user_url.path != well_known.path || !user_url.query.empty()) points.push_back(well_known);
  return points;
}

}  // namespace quillet::sync
