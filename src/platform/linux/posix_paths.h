#pragma once

#include <filesystem>
#include <string>

#include "base/outcome.h"
#include "platform/user_dirs.h"

namespace quillet {

// Where the running program and its user's files are, from the kernel and the environment alone.

// The running program's full path as the kernel reports it, read from the /proc/self/exe link;
// an error text when it cannot be read or is not an absolute path.
Result<std::string> read_executable_path(const std::filesystem::path& link = "/proc/self/exe");

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
class XdgUserDirs final : public UserDirs {
 public:
  std::optional<std::filesystem::path> data_home() const override;
};

}  // namespace quillet
