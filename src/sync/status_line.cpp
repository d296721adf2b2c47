/*
 * Reads the three-digit code from a WebDAV status line and returns 0 for anything else.
 */
#include "sync/status_line.h"

#include "sync/safe_xml.h"

namespace quillet::sync {

int parse_status_line(std::string_view text) {
  text = trim_xml_space(text);
  if (!text.starts_with("HTTP/")) return 0;
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view rest = text.substr(space + 1);
  // The code must be exactly three digits, ending the text or followed by a space, so "HTTP/1.1
  // 4040" gives 0.
  if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ')) return 0;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    code = code * 10 + (rest[i] - '0');
  }
  return code >= 100 ? code : 0;
}

}  // namespace quillet::sync
