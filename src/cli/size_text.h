#pragma once

#include <cstdint>
#include <string>

namespace quillet {

// A file's size as people read it: "512 B", "48 KiB", "1.2 MiB".
std::string size_text(std::uintmax_t bytes);

}  // namespace quillet
