/*
 * Picks the hotkey backend at startup. Outside a Wayland session the X grab is returned untouched;
 * in one, the session bus is opened synchronously and asked whether a desktop portal offers global
 * shortcuts, and only then are both backends wrapped in ChosenHotkeys. Each combination goes to
 * the portal first and, if that fails, to the X grab; combinations the portal loses later reach
 * the X grab through its lost handler.
 */
#include "platform/linux/hotkey_choice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/dbus_call_result.h"

namespace quillet {
namespace {

// Long enough for a person to answer the portal's dialog.
constexpr std::chrono::seconds kPortalAnswerWait{120};

void say_falling_back(const std::string& why) {
  std::fprintf(stderr, "quillet: %s; grabbing the keys on the X display instead\n", why.c_str());
}

}  // namespace

// Either sign is enough: ("x11", "wayland-0") gives true, (null, "") gives false.
bool wayland_session(const char* session_type, const char* wayland_display) {
  if (session_type != nullptr && std::string_view(session_type) == "wayland") return true;
  return wayland_display != nullptr && *wayland_display != '\0';
}

ChosenHotkeys::ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                             std::unique_ptr<PortalShortcuts> portal)
    : x_grab_(std::move(x_grab)), portal_(std::move(portal)) {
  // Combinations the portal later drops are grabbed on X by fall_back.
  portal_->set_lost_handler([this](const std::vector<KeyCombination>& lost,
                                   const std::string& why) { fall_back(lost, why); });
}

void ChosenHotkeys::set_listener(HotkeyListener listener) {
  // Copied to the portal, moved to the X grab: both report to one listener.
  portal_->set_listener(listener);
  x_grab_->set_listener(std::move(listener));
}

Outcome ChosenHotkeys::grab(const KeyCombination& combination) {
  // Once the portal has failed, it has said so: the X grab takes the rest without a word.
  if (portal_->bind_state() != PortalShortcuts::Bind::Failed) {
    auto taken = portal_->grab(combination);
    if (taken.is_ok()) return taken;
    // Each failed portal grab prints its own line before the X grab is tried.
    say_falling_back(taken.message());
  }
  return x_grab_->grab(combination);
}

void ChosenHotkeys::fall_back(const std::vector<KeyCombination>& combinations,
                              const std::string& why) {
  say_falling_back(why);
  for (const auto& combination : combinations) {
    // A failed X grab is printed and the loop goes on with the rest.
    if (auto grabbed = x_grab_->grab(combination); !grabbed.is_ok()) {
      std::fprintf(stderr, "quillet: %s\n", grabbed.message().c_str());
    }
  }
}

std::unique_ptr<HotkeyBackend> make_linux_hotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                                                  const std::string& app_id,
                                                  std::vector<PortalShortcut> offered) {
  if (!wayland_session(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"))) {
    return x_grab;
  }
  GError* raw = nullptr;
  auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  // Owns the error set by a failed g_bus_get_sync, so error_text can read it.
  GErrorPtr error(raw);
  if (!bus || !portal_offers_shortcuts(bus.get())) {
    const std::string why =
        bus ? "no desktop portal offers global shortcuts"
            : "no session bus to reach a desktop portal (" + error_text(error) + ")";
    std::fprintf(stderr,
                 "quillet: %s; the keys are grabbed on the X display and work only while a window "
                 "of this program has the focus\n",
                 why.c_str());
    return x_grab;
  }
  auto portal =
      std::make_unique<PortalShortcuts>(bus.get(), app_id, std::move(offered), kPortalAnswerWait);
  return std::make_unique<ChosenHotkeys>(std::move(x_grab), std::move(portal));
}

}  // namespace quillet
