#pragma once

#include <filesystem>
#include <optional>

namespace quillet {

// Where the user's per-program data lives.
class UserDirs {
 public:
  virtual ~UserDirs() = default;
  // The base folder for per-user application data; nothing when the system names none.
  virtual std::optional<std::filesystem::path> data_home() const = 0;
};

}  // namespace quillet
