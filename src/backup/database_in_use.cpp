#include "backup/database_in_use.h"

#include <fcntl.h>
#include <unistd.h>

namespace quillet {
namespace {

// Where SQLite's Unix locking puts its locks: the pending byte, the reserved byte, then the
// 510 shared bytes, 1 GiB into the file (the file need not be that long).
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockedBytes = 2 + 510;

}  // namespace

bool database_in_use(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kPendingByte;
  probe.l_len = kLockedBytes;
  // Asks who would stand in the way of a lock on every one of those bytes, without taking it.
  const bool taken = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return taken;
}

}  // namespace quillet
