/*
 * Reads, replaces and removes the autostart desktop file with POSIX calls, returning errno as a
 * std::error_code instead of throwing. The replacement is written to a hidden temporary file
 * beside the target, forced to disk, and then renamed over the target, so readers see either the
 * whole old file or the whole new one.
 */
#include "autostart/autostart_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quillet {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

// Loops because write may accept fewer bytes than asked for; after an EINTR the same remaining
// bytes are tried again.
std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

FileRead PosixAutostartFiles::read(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file yields neither an error nor bytes.
    if (errno == ENOENT) return {};
    return {last_error(), std::nullopt};
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried; any other read error closes the descriptor before returning.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const auto error = last_error();
      ::close(fd);
      return {error, std::nullopt};
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return {{}, std::move(bytes)};
}

std::error_code PosixAutostartFiles::replace(const std::filesystem::path& file,
                                             std::string_view bytes) {
  const auto folder = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error;
  // Does not end in ".desktop", so the session never picks up a half-written file.
  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkostemp rewrites the XXXXXX in place, so temporary then holds the actual name used by rename
  // and unlink.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return last_error();
  error = write_all(fd, bytes);
  // mkstemp makes the file private; a machine-wide entry must be readable by every user.
  if (!error && ::fchmod(fd, 0644) != 0) error = last_error();
  // The data is synced before the rename, so the final name cannot end up pointing at unwritten
  // data after a crash.
  if (!error && ::fsync(fd) != 0) error = last_error();
  // A close failure is recorded only when no earlier error is held, so the first error is the one
  // returned.
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = last_error();
  // On any failure the temporary file is deleted and the target keeps its old contents.
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::error_code PosixAutostartFiles::remove(const std::filesystem::path& file) {
  // ENOENT is ignored, so removing the file a second time still succeeds.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return last_error();
  return {};
}

}  // namespace quillet
