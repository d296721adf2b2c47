/*
 * Screens JSON text from outside before the parser sees it, refusing a NUL byte or nesting past
 * the limit with a message. It then parses without exceptions, and a parse failure becomes an
 * error text too.
 */
#include "base/json_input.h"

namespace quillet {
namespace {

// Checked before parsing: the parser itself recurses into every level it builds.
bool nesting_within(std::string_view text, std::size_t max_depth) {
  // Counts open brackets outside strings, skipping escaped characters, so `["{{{"]` reaches depth
  // 1 because the braces sit inside a string; a stray closer never takes the depth below zero.
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> parse_json_input(std::string_view text, std::string& error,
                                               std::size_t max_depth) {
  if (text.find('\0') != std::string_view::npos) {
    error = "malformed JSON: a NUL byte in the text";
    return std::nullopt;
  }
  if (!nesting_within(text, max_depth)) {
    error = "malformed JSON: nested deeper than " + std::to_string(max_depth) + " levels";
    return std::nullopt;
  }
  // With exceptions off (the last argument), malformed text gives a discarded value instead of
  // throwing.
  auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) {
    error = "malformed JSON";
    return std::nullopt;
  }
  return value;
}

}  // namespace quillet
