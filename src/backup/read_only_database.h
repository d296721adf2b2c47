#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/outcome.h"

namespace quillet {

// A database opened for reading only: it never writes the file nor creates one.
class ReadOnlyDatabase {
 public:
  enum class View {
    live,   // as the program sees it, its write-ahead log included
    image,  // the file's bytes alone; nothing beside it is read or made
  };
  static Result<std::unique_ptr<ReadOnlyDatabase>> open(const std::filesystem::path& file,
                                                        View view);

  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;
  ~ReadOnlyDatabase();

  // The first column of the first row (NULL as the empty text); an error when there is no row.
  Result<std::string> text(const std::string& sql);
  Result<std::int64_t> number(const std::string& sql);
  // Writes the whole database, as one consistent read, into the new file `target`.
  Outcome copy_into(const std::filesystem::path& target);

 private:
  explicit ReadOnlyDatabase(sqlite3* db) : db_(db) {}
  std::string error() const;
  sqlite3* db_;
};

}  // namespace quillet
