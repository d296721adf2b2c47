#include "store/migration.h"

#include <utility>

namespace quillet {

std::vector<Migration> builtin_migrations() {
  return {Migration{1, "create_task_groups_tasks_settings", MigrationKind::Up,
                    std::string(kMigration1Sql)}};
}

void MigrationRegistry::add(std::string connection, std::vector<Migration> migrations) {
  std::lock_guard lock(mutex_);
  lists_.insert_or_assign(std::move(connection), std::move(migrations));
}

MigrationRegistry::Claim MigrationRegistry::claim(const std::string& connection) {
  std::shared_ptr<std::mutex> per_database;
  {
    std::lock_guard lock(mutex_);
    auto& slot = in_progress_[connection];
    if (!slot) slot = std::make_shared<std::mutex>();
    per_database = slot;
  }
  // The per-database mutex lives as long as the registry's map entry, which is never removed.
  Claim claim;
  claim.hold_ = std::unique_lock(*per_database);
  std::lock_guard lock(mutex_);
  if (auto it = lists_.find(connection); it != lists_.end()) {
    claim.migrations = std::move(it->second);
    claim.registry_ = this;
    claim.connection_ = connection;
    lists_.erase(it);
  }
  return claim;
}

MigrationRegistry::Claim::Claim(Claim&& other) noexcept
    : migrations(std::move(other.migrations)),
      registry_(std::exchange(other.registry_, nullptr)),
      connection_(std::move(other.connection_)),
      hold_(std::move(other.hold_)) {
  other.migrations.reset();
}

MigrationRegistry::Claim::~Claim() {
  // Put back before the per-database hold is released, so the next load finds the list.
  if (registry_ != nullptr && migrations) {
    std::lock_guard lock(registry_->mutex_);
    registry_->lists_.emplace(std::move(connection_), std::move(*migrations));
  }
}

}  // namespace quillet
