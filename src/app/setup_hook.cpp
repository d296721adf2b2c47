#include "app/setup_hook.h"

#include <array>

#include "hotkeys/hotkey_binding.h"
#include "tray/build_tray.h"

namespace quillet {
namespace {

Outcome put_up_tray(Application& app) {
  // Registered first, so a later step's failure still takes the icon away on the way out.
  app.actions.on_exit([&app] { app.tray.remove(); });
  return build_tray(app.tray, app.autostart, app.actions);
}

Outcome register_quick_entry_hotkey(Application& app) {
  return app.hotkeys.register_hotkey(
      kQuickEntryHotkey, on_press([&app](InputTime when) { app.actions.show_quick_entry(when); }));
}

Outcome register_board_hotkey(Application& app) {
  return app.hotkeys.register_hotkey(
      kBoardHotkey, on_press([&app](InputTime when) { app.actions.toggle_board(when); }));
}

using SetupStep = Outcome (*)(Application&);

constexpr std::array<SetupStep, 3> kSetupSteps{
    put_up_tray,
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
