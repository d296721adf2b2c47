/*
 * Percent-encoding helpers for URL paths and queries. escape_url_text encodes what cannot travel
 * as it is and keeps existing escapes. normalise_escapes runs that first and then rewrites every
 * escape in one spelling, so two spellings of one address compare equal. remove_dot_segments
 * resolves "." and ".." on an absolute path.
 */
#include "sync/url_text.h"

#include <cctype>
#include <string_view>

namespace quillet::sync {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (std::toupper(static_cast<unsigned char>(c)) - 'A') + 10;
}

bool is_unreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters a path or query carries as they are (RFC 3986 pchar, plus '/' and '?').
bool carries_plain(unsigned char c) {
  // Bytes of 0x80 and above are always escaped, before isalnum could classify them by locale.
  if (c >= 0x80) return false;
  if (is_unreserved(c)) return true;
  return std::string_view("!$&'()*+,;=:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

bool escape_at(std::string_view text, std::size_t i) {
  // A '%' counts as an escape only with two hex digits after it, so "100%" becomes "100%25".
  return text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
}

void append_escape(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0f];
}

}  // namespace

std::string escape_url_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (escape_at(text, i) || carries_plain(c)) {
      out += static_cast<char>(c);
    } else {
      append_escape(out, c);
    }
  }
  return out;
}

std::string normalise_escapes(std::string_view text) {
  const std::string escaped = escape_url_text(text);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (!escape_at(escaped, i)) {
      out += escaped[i];
      continue;
    }
    // The escape is decoded to its byte: "%7e" turns back into "~", while "%2f" stays escaped and
    // becomes "%2F".
    const auto c =
        static_cast<unsigned char>(hex_value(escaped[i + 1]) * 16 + hex_value(escaped[i + 2]));
    if (is_unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      append_escape(out, c);
    }
    i += 2;
  }
  return out;
}

std::string remove_dot_segments(std::string_view path) {
  std::string out;
  std::string_view in = path;
  // RFC 3986 section 5.2.4, on an absolute path.
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const auto slash = out.rfind('/');
      // Drops the last output segment with its slash; on empty output nothing is climbed, so
      // "/../x" gives "/x".
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const auto next = in.find('/', in.front() == '/' ? 1 : 0);
      const auto segment = in.substr(0, next);
      out += segment;
      in.remove_prefix(segment.size());
    }
  }
  // Relative input gets a leading slash: "a" becomes "/a", and an empty result becomes "/".
  return out.empty() || out.front() != '/' ? "/" + out : out;
}

}  // namespace quillet::sync
