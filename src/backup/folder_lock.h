#pragma once

#include <filesystem>

#include "base/outcome.h"

namespace quillet {

// One writer of a folder at a time across processes: the program's daily backups and a backup or
// restore asked for on the command line. Held until destroyed; the system lets go of it when the
// process ends, however it ends.
class FolderLock {
 public:
  // Waits for the lock on `folder`/.lock, making that file when missing.
  static Result<FolderLock> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quillet
