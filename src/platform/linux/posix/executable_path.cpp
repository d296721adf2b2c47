/*
 * Reads the symlink at `link` into a buffer that doubles until the target fits, and accepts only
 * an absolute target.
 */
#include "platform/linux/posix_paths.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace quillet {

Result<std::string> read_executable_path(const std::filesystem::path& link) {
  using R = Result<std::string>;
  const std::string where = "cannot read the program's own path from " + link.string() + ": ";
  // The link's reported size is 0 under /proc: grow the buffer until the target fits.
  for (std::size_t size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0)
      return R::error(where + std::error_code(errno, std::system_category()).message());
    // A length equal to the buffer size may mean truncation: a 300-byte target fills all 256
    // bytes, then fits in 512 on the next pass.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(length));
      if (path.empty() || path.front() != '/')
        return R::error(where + "\"" + path + "\" is not an absolute path");
      return path;
    }
  }
}

}  // namespace quillet
