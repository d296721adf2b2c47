#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "base/outcome.h"
#include "platform/user_dirs.h"
#include "store/connection_pool.h"

namespace quillet {

struct PoolLimits {
  std::size_t max_connections = 4;
  std::chrono::milliseconds acquire_timeout{30000};
};

// Where a program's databases live: the user's data home plus the program's identifier.
class DataFolder {
 public:
  DataFolder(const UserDirs& dirs, std::string identifier)
      : dirs_(dirs), identifier_(std::move(identifier)) {}

  Result<std::filesystem::path> path() const;
  // The folder, created with any missing parents.
  Result<std::filesystem::path> create() const;

 private:
  const UserDirs& dirs_;
  std::string identifier_;
};

// The file "sqlite:<file>" names in the data folder; the folder is created when `create` allows.
Result<std::filesystem::path> database_path(const std::string& connection, const DataFolder& folder,
                                            bool create);

// Opens "sqlite:<file>" in the data folder as a pool; creates folder and file (in WAL mode)
// when `create` allows.
Result<std::shared_ptr<ConnectionPool>> connect_database(const std::string& connection, bool create,
                                                         const DataFolder& folder,
                                                         const PoolLimits& limits = {});

}  // namespace quillet
