#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillet {

// Which file a path names: a file deleted or replaced at the path gets another identity, while
// a connection that still holds the old one open keeps its number from being reused.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, or nothing when there is none (or it cannot be read).
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace quillet
