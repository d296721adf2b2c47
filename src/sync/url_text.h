#pragma once

#include <string>
#include <string_view>

namespace quillet::sync {

// `text` with every byte a URL's path or query cannot carry as it is (space, quotes, brackets,
// non-ASCII, a '%' that starts no escape) percent-encoded; existing escapes are kept as they are.
std::string escape_url_text(std::string_view text);

// `text` with escapes in one spelling: upper-case hex, and no escape for a character that needs
// none ("%7e" -> "~"). For comparing, not for sending.
std::string normalise_escapes(std::string_view text);

// An absolute path with "." and ".." segments resolved, never climbing above "/".
std::string remove_dot_segments(std::string_view path);

}  // namespace quillet::sync
