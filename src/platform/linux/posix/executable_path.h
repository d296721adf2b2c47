#pragma once

#include <filesystem>
#include <string>

#include "base/outcome.h"

namespace quillet {

// The running program's full path as the kernel reports it, read from the /proc/self/exe link;
// an error text when it cannot be read or is not an absolute path.
Result<std::string> read_executable_path(const std::filesystem::path& link = "/proc/self/exe");

}  // namespace quillet
