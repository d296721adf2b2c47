/*
 * The same choice made without blocking the event loop. In a Wayland session ChosenHotkeys owns a
 * SessionBus and asks, through a BusQuestion bounded by kPortalChoiceWait, whether a portal offers
 * global shortcuts. While choosing_ holds, grab() reports success at once and keeps the
 * combination in held_. choose() ends the question, builds the portal if one is offered or prints
 * the X-only reason, then replays the held combinations through grab_chosen. The listener is
 * remembered, so a portal built later still gets it.
 */
#include "platform/linux/hotkeys/hotkey_choice.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillet {
namespace {

// Long enough for a person to answer the portal's dialog.
constexpr std::chrono::seconds kPortalAnswerWait{120};

void say_falling_back(const std::string& why) {
  std::fprintf(stderr, "quillet: %s; grabbing the keys on the X display instead\n", why.c_str());
}

void say_x_only(const std::string& why) {
  std::fprintf(stderr,
               "quillet: %s; the keys are grabbed on the X display and work only while a window "
               "of this program has the focus\n",
               why.c_str());
}

}  // namespace

bool wayland_session(const char* session_type, const char* wayland_display) {
  if (session_type != nullptr && std::string_view(session_type) == "wayland") return true;
  return wayland_display != nullptr && *wayland_display != '\0';
}

// The portal is known already, so choosing_ stays false and grabs go straight through.
ChosenHotkeys::ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab,
                             std::unique_ptr<PortalShortcuts> portal)
    : x_grab_(std::move(x_grab)) {
  use_portal(std::move(portal));
}

ChosenHotkeys::ChosenHotkeys(std::unique_ptr<HotkeyBackend> x_grab, std::unique_ptr<SessionBus> bus,
                             std::string app_id, std::vector<PortalShortcut> offered,
                             std::chrono::milliseconds wait)
    : x_grab_(std::move(x_grab)),
      choosing_(true),
      app_id_(std::move(app_id)),
      offered_(std::move(offered)),
      bus_(std::move(bus)) {
  question_ = std::make_unique<BusQuestion>(
      *bus_, wait, [this](BusQuestion::Unanswered stage, const std::string& why) {
        // The Asking stage means the bus was reached but gave no answer about the portal; NoBus
        // passes on the bus error; any other stage is reported as a silent bus.
        if (stage == BusQuestion::Unanswered::Asking) {
          return choose(nullptr, false, "no desktop portal offers global shortcuts");
        }
        const std::string reason =
            stage == BusQuestion::Unanswered::NoBus ? why : "the session bus did not answer";
        choose(nullptr, false, "no session bus to reach a desktop portal (" + reason + ")");
      });
  // The connection lives as long as bus_ does.
  question_->ask([this](GDBusConnection* bus) -> std::shared_ptr<void> {
    // The answer brings the connection with it, so the portal is built on that same bus.
    return ask_portal_offers_shortcuts(bus, [this, bus](bool offered) {
      choose(bus, offered, "no desktop portal offers global shortcuts");
    });
  });
}

void ChosenHotkeys::use_portal(std::unique_ptr<PortalShortcuts> portal) {
  portal_ = std::move(portal);
  portal_->set_lost_handler([this](const std::vector<KeyCombination>& lost,
                                   const std::string& why) { fall_back(lost, why); });
  // A listener set before the portal existed is handed on here.
  if (listener_) portal_->set_listener(listener_);
}

void ChosenHotkeys::choose(GDBusConnection* bus, bool offered, const std::string& why) {
  // Cleared first, so grabs made from here on skip held_ and go straight to a backend.
  choosing_ = false;
  question_.reset();
  // Moved to a local, and held_ is cleared so the member is left known-empty.
  const std::vector<KeyCombination> held = std::move(held_);
  held_.clear();
  if (offered) {
    use_portal(
        std::make_unique<PortalShortcuts>(bus, app_id_, std::move(offered_), kPortalAnswerWait));
  } else {
    say_x_only(why);
  }
  // Taken already as far as the program knows: a refusal now is said, not returned.
  for (const auto& combination : held) {
    // grab() has already returned success for these, so a failure can only be printed.
    if (auto grabbed = grab_chosen(combination); !grabbed.is_ok()) {
      std::fprintf(stderr, "quillet: %s\n", grabbed.message().c_str());
    }
  }
}

void ChosenHotkeys::set_listener(HotkeyListener listener) {
  // Kept for a portal that choose() may create later.
  listener_ = listener;
  if (portal_) portal_->set_listener(listener);
  x_grab_->set_listener(std::move(listener));
}

Outcome ChosenHotkeys::grab(const KeyCombination& combination) {
  if (choosing_) {
    // Reported as taken before either backend has seen it.
    held_.push_back(combination);
    return Outcome::ok();
  }
  return grab_chosen(combination);
}

Outcome ChosenHotkeys::grab_chosen(const KeyCombination& combination) {
  // Once the portal has failed, it has said so: the X grab takes the rest without a word.
  if (portal_ && portal_->bind_state() != PortalShortcuts::Bind::Failed) {
    auto taken = portal_->grab(combination);
    if (taken.is_ok()) return taken;
    say_falling_back(taken.message());
  }
  return x_grab_->grab(combination);
}

void ChosenHotkeys::fall_back(const std::vector<KeyCombination>& combinations,
                              const std::string& why) {
  say_falling_back(why);
  for (const auto& combination : combinations) {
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
  // The five-second kPortalChoiceWait converts to 5000 milliseconds for the constructor.
  return std::make_unique<ChosenHotkeys>(std::move(x_grab), std::make_unique<SessionBus>(), app_id,
                                         std::move(offered), kPortalChoiceWait);
}

}  // namespace quillet
