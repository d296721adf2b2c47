#pragma once

#include <string>
#include <string_view>

namespace quillet {

// The 48 bytes of the SHA-384 digest of `data`.
std::string sha384(std::string_view data);

}  // namespace quillet
