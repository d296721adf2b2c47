#include "store/new_database_file.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "store/sqlite_connection.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotWal =
    "error returned from database: (code: 1) a new database file cannot use the WAL journal";

std::string random_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 4; ++i) {
    auto bits = device();
    for (int k = 0; k < 4; ++k, bits >>= 4) out += kHex[bits & 0xF];
  }
  return out;
}

// SQLite writes 2 into bytes 18 and 19 of the header of a database in WAL mode.
bool header_says_wal(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[20] = {};
  return in.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
}

// Files only: whatever else stands under those names is not ours.
void remove_side_files(const fs::path& file, bool and_file) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (!and_file && *suffix == '\0') continue;
    const auto path = fs::path(file).concat(suffix);
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
  }
}

Outcome make_wal_file(const fs::path& staging) {
  auto connection = Connection::open(staging, true);
  if (!connection.is_ok()) return Outcome::error(connection.message());
  if (auto wal = connection.value()->exec("PRAGMA journal_mode = WAL"); !wal.is_ok()) return wal;
  // Closing the last connection folds the log back into the file and removes it.
  connection.value().reset();
  if (!header_says_wal(staging)) return Outcome::error(kNotWal);
  return Outcome::ok();
}

// Puts `staging` in place as `file` unless `file` exists; true when it did.
Result<bool> publish(const fs::path& staging, const fs::path& file) {
  std::error_code error;
  // A link never replaces a file that another process made in the meantime.
  fs::create_hard_link(staging, file, error);
  if (!error) return true;
  if (error == std::errc::file_exists) return false;
  // A file system without hard links: a rename, kept from replacing a file by the check alone.
  error.clear();
  if (fs::exists(file, error)) return false;
  if (!error) fs::rename(staging, file, error);
  if (error) return Result<bool>::error("error communicating with database: " + error.message());
  return true;
}

}  // namespace

Result<bool> create_wal_database(const fs::path& file) {
  const fs::path staging = file.parent_path() / (".creating-" + random_hex());
  auto made = make_wal_file(staging);
  // A log left by a file deleted while open would be read as the new file's own.
  std::error_code error;
  if (made.is_ok() && !fs::exists(fs::symlink_status(file, error))) remove_side_files(file, false);
  auto published = made.is_ok() ? publish(staging, file) : Result<bool>::error(made.message());
  remove_side_files(staging, true);
  return published;
}

void remove_new_database(const fs::path& file) {
  remove_side_files(file, true);
}

}  // namespace quillet
