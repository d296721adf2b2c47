#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"
#include "platform/linux/portal_shortcuts.h"

namespace quillet {

// Whether the desktop session is a Wayland one, from XDG_SESSION_TYPE and WAYLAND_DISPLAY.
bool wayland_session(const char* session_type, const char* wayland_display);

// The X grab, or in a Wayland session whose portal offers global shortcuts, the portal. A
// combination offered to the portal is taken at once; whatever the portal then does not bind
// (declined, missing, no answer, the session closed later) goes to the X grab, and one line on
// standard error says why (under XWayland those keys then work only while one of our windows has
// the focus).
class ChosenHotkeys final : public HotkeyBackend {
 public:
  ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab, std::unique_ptr<PortalShortcuts> portal);
  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override;

 private:
  void fall_back(const std::vector<KeyCombination>& combinations, const std::string& why);

  std::unique_ptr<HotkeyBackend> x_grab_;
  // After the X grab: destroyed first, so that it never reports into a gone X grab.
  std::unique_ptr<PortalShortcuts> portal_;
};

// Chooses from the process's environment and the session bus.
std::unique_ptr<HotkeyBackend> make_linux_hotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                                                  const std::string& app_id,
                                                  std::vector<PortalShortcut> offered);

}  // namespace quillet
