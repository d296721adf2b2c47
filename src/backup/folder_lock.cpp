/*
 * Takes an exclusive `flock` on `folder/.lock`, waiting for any other holder, and holds it for as
 * long as the FolderLock owns the descriptor.
 */
#include "backup/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quillet {

Result<FolderLock> FolderLock::take(const std::filesystem::path& folder) {
  const auto file = folder / ".lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return Result<FolderLock>::error("cannot open " + file.string() + ": " + std::strerror(errno));
  }
  int locked;
  // A wait interrupted by a signal is retried rather than reported.
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Saved first because `close` may overwrite `errno`.
    const int error = errno;
    ::close(fd);
    return Result<FolderLock>::error("cannot lock " + file.string() + ": " + std::strerror(error));
  }
  return FolderLock(fd);
}

// The moved-from lock holds -1, so only the new owner closes the descriptor.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quillet
