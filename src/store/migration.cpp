/*
 * Keeps a migration list and a loading lock for each connection string. `add` replaces the list,
 * and `claim` holds that connection's lock for the caller while copying its list, so loads of one
 * connection run one at a time.
 */
#include "store/migration.h"

#include <utility>

namespace quillet {

std::vector<Migration> builtin_migrations() {
  return {Migration{1, "create_task_groups_tasks_settings", MigrationKind::Up,
                    std::string(kMigration1Sql)},
          Migration{2, "create_sync_calendars_items_log", MigrationKind::Up,
                    std::string(kMigration2Sql)}};
}

void MigrationRegistry::add(std::string connection, std::vector<Migration> migrations) {
  std::lock_guard lock(mutex_);
  auto& listed = lists_[std::move(connection)];
  // A repeated add keeps the existing entry, so the lock a claim holds stays valid; only the list
  // changes.
  if (!listed) listed = std::make_unique<Listed>();
  listed->migrations = std::move(migrations);
}

bool MigrationRegistry::has(const std::string& connection) const {
  std::lock_guard lock(mutex_);
  return lists_.contains(connection);
}

MigrationRegistry::Claim MigrationRegistry::claim(const std::string& connection) {
  Listed* listed = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(connection);
    if (it == lists_.end()) return {};
    // Entries are never removed, so the pointer outlives the claim.
    listed = it->second.get();
  }
  Claim claim;
  // Taken outside `mutex_`, so waiting on another load never blocks `add`, `has` or other
  // connections' claims.
  claim.hold_ = std::unique_lock(listed->loading);
  std::lock_guard lock(mutex_);
  claim.migrations = listed->migrations;
  return claim;
}

}  // namespace quillet
