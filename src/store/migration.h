#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

enum class MigrationKind { Up, Down };

struct Migration {
  std::int64_t version;
  std::string description;
  MigrationKind kind;
  std::string sql;
};

// The text of migration 1, byte for byte (CR LF line endings).
extern const std::string_view kMigration1Sql;
// The text of migration 2: the sync's state, in tables of its own.
extern const std::string_view kMigration2Sql;

// The program's migration list for "sqlite:todo.db".
std::vector<Migration> builtin_migrations();

// Connection string -> migration list. Each load of a listed database claims its list; the
// load then migrates unless the file is one this process already migrated and still holds.
class MigrationRegistry {
 public:
  void add(std::string connection, std::vector<Migration> migrations);

  // Whether `connection` has a list: the program's own databases.
  bool has(const std::string& connection) const;

  // Holds off other loads of the same database while one migrates it, so that a load never
  // returns before the schema is in place, and two loads of one file migrate it once.
  class Claim {
   public:
    // The list, for a database that has one; empty for any other.
    std::optional<std::vector<Migration>> migrations;

   private:
    friend class MigrationRegistry;
    std::unique_lock<std::mutex> hold_;
  };
  Claim claim(const std::string& connection);

 private:
  struct Listed {
    std::vector<Migration> migrations;
    std::mutex loading;
  };
  mutable std::mutex mutex_;
  // Only databases with a list get a lock of their own, so other names leave nothing behind.
  std::map<std::string, std::unique_ptr<Listed>> lists_;
};

}  // namespace quillet
