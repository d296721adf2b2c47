#pragma once

#include <cstdint>

#include "autostart/autostart_entry.h"
#include "autostart/autostart_service.h"
#include "autostart/registry.h"

namespace quillet {

inline constexpr const char* kRunKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kStartupApprovedKeyPath =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE.
inline constexpr std::uint32_t kRunKeyWriteAccess = 0x2001F;

// Start on login through the "Run" value, machine root first and the user's root when the
// machine refuses access, honouring the startup-apps switches under "StartupApproved\Run".
class RegistryAutostart final : public AutostartService {
 public:
  RegistryAutostart(Registry& registry, AutostartEntry entry)
      : registry_(registry), entry_(std::move(entry)) {}

  Outcome enable_autostart() override;
  // Cleans both roots where access allows; fails when an entry it could not remove remains.
  Outcome disable_autostart() override;
  Result<bool> is_autostart_enabled() override;

 private:
  Registry& registry_;
  const AutostartEntry entry_;
};

}  // namespace quillet
