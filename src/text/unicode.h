#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The code point starting at `at`, advancing `at` past it; nothing (and `at` unchanged) on an
// invalid sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);

// Every high surrogate followed by a low one, and no low surrogate alone.
bool is_valid_utf16(std::u16string_view text);

// Nothing when `text` is not valid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

// `text` with each invalid sequence replaced by U+FFFD: file paths are bytes, but error texts
// travel to the page as JSON, which must be UTF-8.
std::string printable_utf8(std::string_view text);

}  // namespace quillet
