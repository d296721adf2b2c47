/*
 * Validates and converts UTF-8 and UTF-16 text. Every UTF-8 path goes through next_code_point,
 * which decodes one sequence strictly and leaves the position unchanged on failure.
 */
#include "text/unicode.h"

namespace quillet {

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  // at must be below text.size(): text[at] is read unchecked, and all callers loop while at is in
  // range.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t point = 0;
  char32_t smallest = 0;
  // The lead gives the length, its payload bits and the smallest point that length may carry; e.g.
  // C0 80 decodes to 0, below 0x80, so it is refused as overlong.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, smallest = 0x10000;
  } else {
    // Continuation bytes and leads of five or more bytes are refused here.
    return std::nullopt;
  }
  // A sequence cut off by the end of text fails without reading past it.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return point;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!next_code_point(text, at)) return false;
  }
  return true;
}

bool is_valid_utf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate must be followed by a low one, which is then skipped along with it.
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto point = next_code_point(text, at);
    if (!point) return std::nullopt;
    if (*point < 0x10000) {
      out.push_back(static_cast<char16_t>(*point));
    } else {
      // E.g. U+1F600 gives rest 0xF600, then 0xD83D and 0xDE00.
      const char32_t rest = *point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (rest >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (rest & 0x3FF)));
    }
  }
  return out;
}

std::string printable_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_code_point(text, at)) {
      out.append(text.substr(start, at - start));
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the next byte is tried as a new lead; E0 41 gives the
      // replacement character, then A.
      at = start + 1;
    }
  }
  return out;
}

}  // namespace quillet
