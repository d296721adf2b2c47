#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"
#include "platform/linux/portal_shortcuts.h"

namespace quillet {

// Whether the desktop session is a Wayland one, from XDG_SESSION_TYPE and WAYLAND_DISPLAY.
bool wayland_session(const char* session_type, const char* wayland_display);

// The X grab, or in a Wayland session whose portal offers global shortcuts, the portal. When the
// portal declines, is missing, or later closes the session, the keys go to the X grab and one line
// on standard error says so (under XWayland they then work only while one of our windows has the
// focus).
class ChosenHotkeys final : public HotkeyBackend {
 public:
  // `portal` may be null: the X grab alone.
  ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab, std::unique_ptr<PortalShortcuts> portal);
  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override;

 private:
  void fall_back(const std::string& why);

  std::unique_ptr<HotkeyBackend> x_grab_;
  std::unique_ptr<PortalShortcuts> portal_;
  bool portal_failed_ = false;
  std::vector<KeyCombination> on_portal_;
};

// Chooses from the process's environment and the session bus.
std::unique_ptr<HotkeyBackend> make_linux_hotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                                                  const std::string& app_id,
                                                  std::vector<PortalShortcut> offered);

}  // namespace quillet
