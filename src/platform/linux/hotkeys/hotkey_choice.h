#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"
#include "platform/linux/bus/bus_question.h"
#include "platform/linux/bus/session_bus.h"
#include "platform/linux/hotkeys/portal_shortcuts.h"

namespace quillet {

// Whether the desktop session is a Wayland one, from XDG_SESSION_TYPE and WAYLAND_DISPLAY.
bool wayland_session(const char* session_type, const char* wayland_display);

// How long the choice waits for the session bus to say whether its portal offers global
// shortcuts before the keys go to the X grab.
inline constexpr std::chrono::seconds kPortalChoiceWait{5};

// The X grab, or in a Wayland session whose portal offers global shortcuts, the portal. A
// combination offered to the portal is taken at once; whatever the portal then does not bind
// (declined, missing, no answer, the session closed later) goes to the X grab, and one line on
// standard error says why (under XWayland those keys then work only while one of our windows has
// the focus).
class ChosenHotkeys final : public HotkeyBackend {
 public:
  ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab, std::unique_ptr<PortalShortcuts> portal);
  // Asks `bus` whether its portal offers global shortcuts, never waiting on the event-loop thread:
  // until it has answered (or `wait` has passed) combinations count as taken at once and are held,
  // then handed to the portal, or to the X grab with one line on standard error saying why.
  ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab, std::unique_ptr<SessionBus> bus,
                std::string app_id, std::vector<PortalShortcut> offered,
                std::chrono::milliseconds wait);
  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override;

 private:
  void use_portal(std::unique_ptr<PortalShortcuts> portal);
  void choose(GDBusConnection* bus, bool offered, const std::string& why);
  Outcome grab_chosen(const KeyCombination& combination);
  void fall_back(const std::vector<KeyCombination>& combinations, const std::string& why);

  std::unique_ptr<HotkeyBackend> x_grab_;
  HotkeyListener listener_;
  // While the choice is open: what it asks, and the combinations taken meanwhile.
  bool choosing_ = false;
  std::string app_id_;
  std::vector<PortalShortcut> offered_;
  std::vector<KeyCombination> held_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<BusQuestion> question_;
  // After the X grab: destroyed first, so that it never reports into a gone X grab. Null when the
  // portal is not used.
  std::unique_ptr<PortalShortcuts> portal_;
};

// Chooses from the process's environment and the session bus.
std::unique_ptr<HotkeyBackend> make_linux_hotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                                                  const std::string& app_id,
                                                  std::vector<PortalShortcut> offered);

}  // namespace quillet
