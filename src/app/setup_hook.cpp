#include "app/setup_hook.h"

#include <array>
#include <exception>

#include "hotkeys/hotkey_binding.h"
#include "product/product.h"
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

constexpr std::array<SetupStep, 3> kStepsOfTheOnlyCopy{
    put_up_tray,
    register_quick_entry_hotkey,
    register_board_hotkey,
};

// Runs from the platform's answer, where nothing may be thrown.
Outcome run_steps_of_the_only_copy(Application& app) noexcept {
  try {
    for (const SetupStep step : kStepsOfTheOnlyCopy) {
      if (auto done = step(app); !done.is_ok()) return done;
    }
    return Outcome::ok();
  } catch (const std::exception& e) {
    return Outcome::error(e.what());
  } catch (...) {
    return Outcome::error("unknown failure");
  }
}

}  // namespace

Outcome run_setup_hook(Application& app) {
  // A desktop portal hands a second copy the same keys without a word; the words are an X grab's,
  // and they come before the second copy puts up a tray icon of its own. A bus slow to answer
  // holds back only the tray and the keys, for a short while: the second copy it then reveals
  // ends the same way, taking its icon with it.
  app.single_copy.claim([&app, going = false](CopyClaim claim) mutable {
    if (claim == CopyClaim::HeldByAnother) {
      return app.fail_setup(hotkey_taken(kQuickEntryHotkey));
    }
    if (going) return;
    going = true;
    if (auto done = run_steps_of_the_only_copy(app); !done.is_ok()) {
      return app.fail_setup(done.message());
    }
    app.started_as_only_copy();
  });
  return Outcome::ok();
}

}  // namespace quillet
