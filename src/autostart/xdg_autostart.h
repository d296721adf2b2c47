#pragma once

#include <filesystem>
#include <optional>

#include "autostart/autostart_entry.h"
#include "autostart/autostart_files.h"
#include "autostart/autostart_service.h"

namespace quillet {

struct XdgAutostartDirs {
  // The first of $XDG_CONFIG_DIRS (default /etc/xdg) plus "autostart".
  std::filesystem::path machine;
  // $XDG_CONFIG_HOME (default ~/.config) plus "autostart"; nothing without a home.
  std::optional<std::filesystem::path> user;
};

// The folders from the values of XDG_CONFIG_DIRS, XDG_CONFIG_HOME and HOME (null when unset);
// relative paths are ignored, as the XDG rules require.
XdgAutostartDirs xdg_autostart_dirs(const char* config_dirs, const char* config_home,
                                    const char* home);
XdgAutostartDirs xdg_autostart_dirs_from_environment();

// Start on login through an XDG autostart entry "<name>.desktop": the machine folder first, the
// user's when the machine folder refuses access. Hidden=true or X-GNOME-Autostart-enabled=false
// in an entry switches it off, as the startup-apps settings of the desktops do.
class XdgAutostart final : public AutostartService {
 public:
  XdgAutostart(AutostartFiles& files, XdgAutostartDirs dirs, AutostartEntry entry)
      : files_(files), dirs_(std::move(dirs)), entry_(std::move(entry)) {}

  Outcome enable_autostart() override;
  // Removes the entry from both folders where access allows; fails when an entry it could not
  // remove remains.
  Outcome disable_autostart() override;
  // Entry in either folder, and switched off in neither. A file that is not an application's
  // desktop entry fails the query.
  Result<bool> is_autostart_enabled() override;

 private:
  std::filesystem::path file_in(const std::filesystem::path& folder) const;
  // Nothing when there is no entry there; otherwise whether it is switched on.
  Result<std::optional<bool>> read_entry(const std::optional<std::filesystem::path>& folder);

  AutostartFiles& files_;
  const XdgAutostartDirs dirs_;
  const AutostartEntry entry_;
};

}  // namespace quillet
