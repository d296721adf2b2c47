#include "store/database_file.h"

#include <mutex>
#include <string_view>
#include <system_error>

#include "store/new_database_file.h"
#include "text/ascii_case.h"

namespace quillet {
namespace {

// The page names a file of the data folder; it does not get to pick a place on disk, nor one of
// the files SQLite keeps beside a database (opened as a database, it would wreck the one it
// belongs to; letters compared without case, as some file systems do). A NUL byte would end the
// name early for the file system while the whole string stays the key.
bool valid_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return false;
  }
  for (std::string_view side : {"-wal", "-shm", "-journal"}) {
    if (ends_with_ignoring_ascii_case(name, side)) return false;
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> DataFolder::path() const {
  auto home = dirs_.data_home();
  if (!home) return Result<std::filesystem::path>::error("No App config path was found!");
  return *home / identifier_;
}

Result<std::filesystem::path> DataFolder::create() const {
  auto folder = path();
  if (!folder.is_ok()) return folder;
  std::error_code error;
  std::filesystem::create_directories(folder.value(), error);
  if (error || !std::filesystem::is_directory(folder.value(), error)) {
    return Result<std::filesystem::path>::error("Couldn't create app config dir");
  }
  return folder;
}

Result<std::filesystem::path> database_path(const std::string& connection, const DataFolder& folder,
                                            bool create) {
  using R = Result<std::filesystem::path>;
  const auto colon = connection.find(':');
  if (colon == std::string::npos || connection.compare(0, colon, "sqlite") != 0) {
    return R::error("invalid connection url: " + connection);
  }
  const std::string name = connection.substr(colon + 1);
  if (!valid_file_name(name)) return R::error("invalid connection url: " + connection);
  auto directory = create ? folder.create() : folder.path();
  if (!directory.is_ok()) return directory;
  return directory.value() / name;
}

Result<std::shared_ptr<ConnectionPool>> connect_database(const std::string& connection, bool create,
                                                         const DataFolder& folder,
                                                         const PoolLimits& limits) {
  using R = Result<std::shared_ptr<ConnectionPool>>;
  const auto path = database_path(connection, folder, create);
  if (!path.is_ok()) return R::error(path.message());
  const auto& file = path.value();

  // Making a file and its first use are one step within the process, so that no other load
  // connects to a file that is about to be taken away again.
  static std::mutex creating;
  std::unique_lock lock(creating);
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  if (error) return R::error("error communicating with database: " + error.message());
  if (exists) {
    lock.unlock();
    return ConnectionPool::open(file, limits.max_connections, limits.acquire_timeout);
  }
  if (!create) return R::error("database " + connection + " does not exist");
  auto made = create_wal_database(file);
  if (!made.is_ok()) return R::error(made.message());
  auto pool = ConnectionPool::open(file, limits.max_connections, limits.acquire_timeout);
  if (!pool.is_ok() && made.value()) remove_new_database(file);
  return pool;
}

}  // namespace quillet
