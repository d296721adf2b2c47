/*
 * Pins the text of the two built-in migrations by length and SHA-384 digest, and checks that
 * builtin_migrations lists them as versions 1 and 2. It also checks that MigrationRegistry hands a
 * listed database's migrations to every claim, and that a second claim on the same name waits
 * until the first Claim is destroyed.
 */
#include "store/migration.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "store/hex_text.h"
#include "store/sha384.h"

namespace quillet {
namespace {

using testing::hex;

TEST(Migration1, TextIsPinnedByteForByte) {
  // Length and digest together fail on any change to the text, even a single line ending or space.
  EXPECT_EQ(kMigration1Sql.size(), 1213u);
  EXPECT_EQ(hex(sha384(kMigration1Sql)),
            "ce883bd5f2de64a44409eb2b80720a99efb329f5b1e6ba48d0f079bde66eb91f5ecc5f9e8b45bf34ca5812"
            "954abb979a");
  EXPECT_TRUE(kMigration1Sql.ends_with(");\r\n"));
  // Every line feed belongs to a CR LF pair.
  for (std::size_t i = 0; i < kMigration1Sql.size(); ++i) {
    if (kMigration1Sql[i] == '\n') {
      // A lone line feed would also change the digest; this names the byte where it is.
      ASSERT_EQ(kMigration1Sql[i - 1], '\r') << "at byte " << i;
    }
  }
}

TEST(Migration2, TextIsPinnedByteForByteAndOnlyAdds) {
  EXPECT_EQ(kMigration2Sql.size(), 1806u);
  EXPECT_EQ(hex(sha384(kMigration2Sql)),
            "a41863603df0adeddc0b00da254fcba3158be1edccd63ab61ccdca8cadae9ff4801cc1e39bbbe9447e862d"
            "503372975c");
  // Every statement creates something new; nothing of the first release is altered or dropped.
  for (const char* word : {"ALTER", "DROP", "DELETE FROM", "UPDATE ", "INSERT", "tasks(",
                           "TABLE tasks", "TABLE task_groups", "TABLE settings"}) {
    // The search is for exact text, and a match for any of these words fails the test and names
    // the word.
    EXPECT_EQ(kMigration2Sql.find(word), std::string_view::npos) << word;
  }
}

TEST(BuiltInMigrations, AreTheFirstReleaseThenTheSyncTables) {
  const auto list = builtin_migrations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].version, 1);
  EXPECT_EQ(list[0].description, "create_task_groups_tasks_settings");
  EXPECT_EQ(list[0].kind, MigrationKind::Up);
  EXPECT_EQ(list[0].sql, kMigration1Sql);
  EXPECT_EQ(list[1].version, 2);
  EXPECT_EQ(list[1].description, "create_sync_calendars_items_log");
  EXPECT_EQ(list[1].kind, MigrationKind::Up);
  EXPECT_EQ(list[1].sql, kMigration2Sql);
}

TEST(MigrationRegistry, EveryClaimOfAListedDatabaseGetsItsListAndOthersGetNone) {
  // Whether a file still needs them is the load's to find out: the file may be a new one.
  MigrationRegistry registry;
  registry.add("sqlite:todo.db", builtin_migrations());
  for (int load = 0; load < 2; ++load) {
    // Two loads in a row each receive the full list, so a claim does not use the list up.
    auto claim = registry.claim("sqlite:todo.db");
    ASSERT_TRUE(claim.migrations.has_value()) << "load " << load;
    EXPECT_EQ(claim.migrations->size(), builtin_migrations().size());
  }
  EXPECT_TRUE(registry.has("sqlite:todo.db"));
  EXPECT_FALSE(registry.has("sqlite:other.db"));
  EXPECT_FALSE(registry.claim("sqlite:other.db").migrations.has_value());
}

TEST(MigrationRegistry, ASecondClaimWaitsWhileTheFirstIsHeld) {
  MigrationRegistry registry;
  registry.add("sqlite:todo.db", builtin_migrations());
  // Kept on the heap so that the test can end the first claim at a chosen point with reset().
  auto first = std::make_unique<MigrationRegistry::Claim>(registry.claim("sqlite:todo.db"));
  auto second = std::async(std::launch::async, [&] { return registry.claim("sqlite:todo.db"); });
  // Still blocked after 100 ms counts as waiting.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // Other databases are not held up.
  EXPECT_FALSE(registry.claim("sqlite:other.db").migrations.has_value());
  // Destroying the first Claim is what lets the waiting claim finish.
  first.reset();
  EXPECT_TRUE(second.get().migrations.has_value());
}

}  // namespace
}  // namespace quillet
