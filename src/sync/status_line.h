#pragma once

#include <string_view>

namespace quillet::sync {

// The code of a WebDAV <status> line ("HTTP/1.1 404 Not Found" -> 404), or 0 when the text is
// not a status line.
int parse_status_line(std::string_view text);

}  // namespace quillet::sync
