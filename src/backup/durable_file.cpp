/*
 * POSIX wrappers that turn each failing system call into an Outcome whose message names the file
 * and the `strerror` text of `errno`. A copy goes into a freshly created file, which is fsynced
 * and closed with both results checked. Moves use `renameat2` with `RENAME_NOREPLACE`, falling
 * back to link plus unlink where the flag is unsupported. `same_bytes` compares two files block by
 * block.
 */
#include "backup/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace quillet {
namespace {

std::string failure(const std::string& what, const std::filesystem::path& file, int error) {
  return what + " " + file.string() + ": " + std::strerror(error);
}

// Closes on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // A descriptor already handed to `close()` holds -1, so it is not closed a second time.
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // The close's own error matters for a file just written.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Loops because `write` may take fewer bytes than asked. An interrupted call is retried, while an
// error or a zero-byte write returns false with `errno` left for the caller's message.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Outcome sync_to_disk(const std::filesystem::path& file) {
  // A read-only descriptor is enough for `fsync`, which lets this also work on a folder.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Outcome::error(failure("cannot open", file, errno));
  if (::fsync(fd.get()) != 0) return Outcome::error(failure("cannot sync", file, errno));
  return Outcome::ok();
}

Outcome copy_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return Outcome::error(failure("cannot open", from, errno));
  // `O_EXCL` makes creation fail when `to` already exists, so no earlier file is overwritten; 0600
  // limits the copy to its owner.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return Outcome::error(failure("cannot create", to, errno));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Outcome::error(failure("cannot read", from, errno));
    if (got == 0) break;
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(got))) {
      return Outcome::error(failure("cannot write", to, errno));
    }
  }
  if (::fsync(out.get()) != 0) return Outcome::error(failure("cannot sync", to, errno));
  if (out.close() != 0) return Outcome::error(failure("cannot write", to, errno));
  return Outcome::ok();
}

Outcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Outcome::ok();
  }
  // EINVAL or ENOSYS mean the flag is not supported here; any other error, such as EEXIST, is
  // final.
  if (errno != EINVAL && errno != ENOSYS) {
    return Outcome::error(failure("cannot rename " + from.string() + " to", to, errno));
  }
  // A file system without the flag: a new link never replaces, and the old name goes after.
  if (::link(from.c_str(), to.c_str()) != 0 || ::unlink(from.c_str()) != 0) {
    return Outcome::error(failure("cannot rename " + from.string() + " to", to, errno));
  }
  return Outcome::ok();
}

Outcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Outcome::error(failure("cannot rename " + from.string() + " to", to, errno));
  }
  return Outcome::ok();
}

bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const auto size_a = std::filesystem::file_size(a, error);
  if (error) return false;
  const auto size_b = std::filesystem::file_size(b, error);
  if (error || size_a != size_b) return false;
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 16), block_b(1 << 16);
  // The sizes already match, so both streams should end together. A differing count or byte
  // returns early, and the final check requires both to have stopped at end of file rather than on
  // a read error.
  while (in_a && in_b) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        std::memcmp(block_a.data(), block_b.data(), static_cast<std::size_t>(in_a.gcount())) != 0) {
      return false;
    }
  }
  return in_a.eof() && in_b.eof();
}

}  // namespace quillet
