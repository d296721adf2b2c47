#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillet {

struct FileRead {
  std::error_code error;
  // Neither bytes nor an error: the file does not exist.
  std::optional<std::string> bytes;
};

// The file operations behind the XDG autostart entry. Tests put refusals in front of the real
// ones: as root, file modes refuse nothing.
class AutostartFiles {
 public:
  virtual ~AutostartFiles() = default;
  virtual FileRead read(const std::filesystem::path& file) = 0;
  // Creates the folder when missing, then replaces the file in one step (a temporary file in the
  // same folder, renamed over it), readable by everyone.
  virtual std::error_code replace(const std::filesystem::path& file, std::string_view bytes) = 0;
  // A file that does not exist is no error.
  virtual std::error_code remove(const std::filesystem::path& file) = 0;
};

class PosixAutostartFiles final : public AutostartFiles {
 public:
  FileRead read(const std::filesystem::path& file) override;
  std::error_code replace(const std::filesystem::path& file, std::string_view bytes) override;
  std::error_code remove(const std::filesystem::path& file) override;
};

}  // namespace quillet
