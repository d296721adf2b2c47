/*
 * Finds the user's data directory from XDG_DATA_HOME, else HOME; each is used only when it begins
 * with '/'.
 */
#include "platform/linux/posix_paths.h"

#include <cstdlib>

namespace quillet {

std::optional<std::filesystem::path> XdgUserDirs::data_home() const {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
  // Neither variable is usable, so there is no data directory.
  return std::nullopt;
}

}  // namespace quillet
