#include "app/setup_hook.h"

#include <array>
#include <string>

#include "hotkeys/hotkey_binding.h"
#include "tray/build_tray.h"

namespace quillet {
namespace {

Outcome claim_single_copy(Application& app) {
  // A desktop portal hands a second copy the same keys without a word; the words are an X grab's,
  // and they come before the second copy puts up a tray icon of its own.
  if (app.single_copy.claim() == CopyClaim::HeldByAnother)
    return Outcome::error(std::string("HotKey already registered: ") + kQuickEntryHotkey);
  return Outcome::ok();
}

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

constexpr std::array<SetupStep, 4> kSetupSteps{
    claim_single_copy,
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
