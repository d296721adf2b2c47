#pragma once

#include <string_view>

namespace quillet {

// ASCII letters only: SQL names and file-name suffixes, where other scripts do not fold.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `lower` is written in lower case.
constexpr bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

constexpr bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() &&
         equals_ignoring_ascii_case(text.substr(text.size() - lower.size()), lower);
}

}  // namespace quillet
