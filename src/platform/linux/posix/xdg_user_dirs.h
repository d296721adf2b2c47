#pragma once

#include "platform/user_dirs.h"

namespace quillet {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
class XdgUserDirs final : public UserDirs {
 public:
  std::optional<std::filesystem::path> data_home() const override;
};

}  // namespace quillet
