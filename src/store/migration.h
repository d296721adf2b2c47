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

// The program's migration list for "sqlite:todo.db".
std::vector<Migration> builtin_migrations();

// Connection string -> migration list, each list taken out by the first load of its database.
class MigrationRegistry {
 public:
  void add(std::string connection, std::vector<Migration> migrations);

  // Holds off other loads of the same database while one migrates it, so that a load never
  // returns before the schema is in place. A claim whose migrations were not applied puts the
  // list back when it ends, so the next load migrates instead of finding a file without tables.
  class Claim {
   public:
    Claim() = default;
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&&) = delete;
    ~Claim();

    // The list, when this load is the one to migrate; empty when another load took it.
    std::optional<std::vector<Migration>> migrations;

    // The migrations ran through: the list is used up.
    void applied() { migrations.reset(); }

   private:
    friend class MigrationRegistry;
    MigrationRegistry* registry_ = nullptr;
    std::string connection_;
    std::unique_lock<std::mutex> hold_;
  };
  Claim claim(const std::string& connection);

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<Migration>> lists_;
  std::map<std::string, std::shared_ptr<std::mutex>> in_progress_;
};

}  // namespace quillet
