#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillet {

// Deeper than anything the program sends; far below what would exhaust a thread's stack in
// the recursive code that copies, compares, writes and frees JSON values.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses JSON text that comes from outside the host (a page, a pipe). Refuses, with `error`
// set: text nesting arrays and objects deeper than `max_depth`, a raw NUL byte anywhere (the
// parser would take it as the end of the text and drop the rest unread), and malformed JSON.
std::optional<nlohmann::json> parse_json_input(std::string_view text, std::string& error,
                                               std::size_t max_depth = kMaxJsonDepth);

}  // namespace quillet
