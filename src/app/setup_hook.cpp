#include "app/setup_hook.h"

#include <array>

#include "hotkeys/hotkey_binding.h"

namespace quillet {
namespace {

Outcome register_quick_entry_hotkey(Application& app) {
  return app.hotkeys.register_hotkey(
      kQuickEntryHotkey, on_press([&app](InputTime when) { app.actions.show_quick_entry(when); }));
}

Outcome register_board_hotkey(Application& app) {
  return app.hotkeys.register_hotkey(
      kBoardHotkey, on_press([&app](InputTime when) { app.actions.toggle_board(when); }));
}

using SetupStep = Outcome (*)(Application&);

constexpr std::array<SetupStep, 2> kSetupSteps{
    register_quick_entry_hotkey,
    register_board_hotkey,
};

}  // namespace

Outcome run_setup_hook(Application& app) {
  for (const SetupStep step : kSetupSteps) {
    if (auto done = step(app); !done.is_ok()) return done;
  }
  return Outcome::ok();
}

}  // namespace quillet
