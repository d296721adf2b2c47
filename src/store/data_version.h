#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/outcome.h"
#include "store/file_identity.h"
#include "store/sqlite_connection.h"

namespace quillet {

// Tells whether anything was committed to a database file since an earlier look. It keeps a
// connection of its own that never writes and only reads `PRAGMA data_version`, whose value
// changes whenever any other connection, in this process or another, commits to the file.
class DataVersionWatch {
 public:
  explicit DataVersionWatch(std::filesystem::path file) : file_(std::move(file)) {}
  DataVersionWatch(const DataVersionWatch&) = delete;
  DataVersionWatch& operator=(const DataVersionWatch&) = delete;

  // The file's data version now. The connection opens on first use, and only on the file with
  // identity `file`: a version read from another file would say nothing about this one.
  Result<std::int64_t> read(const FileIdentity& file);
  // Closes the connection; a later read opens it again.
  void close();

 private:
  const std::filesystem::path file_;
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  Statement statement_;  // declared after the connection, so finalised before it closes
};

}  // namespace quillet
