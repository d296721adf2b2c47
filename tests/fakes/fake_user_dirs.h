/*
 * Answers data_home() with whatever optional path the constructor received, an empty one included.
 */
#pragma once

#include "platform/user_dirs.h"

namespace quillet::testing {

class FakeUserDirs final : public UserDirs {
 public:
  explicit FakeUserDirs(std::optional<std::filesystem::path> home) : home_(std::move(home)) {}
  std::optional<std::filesystem::path> data_home() const override { return home_; }

 private:
  std::optional<std::filesystem::path> home_;
};

}  // namespace quillet::testing
