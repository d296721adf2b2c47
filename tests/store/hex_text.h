#pragma once

#include <string>

namespace quillet::testing {

// Bytes as lower-case hexadecimal, as digests are written.
inline std::string hex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

}  // namespace quillet::testing
