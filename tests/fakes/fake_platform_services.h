/*
 * Bundles one fake for each platform service so a test can build them together and hand them to
 * the application as a PlatformServices value, while still reading and steering each fake through
 * these public members.
 */
#pragma once

#include "app/application.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_hotkey_backend.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_single_copy.h"
#include "fakes/fake_tray_backend.h"
#include "fakes/fake_user_dirs.h"

namespace quillet::testing {

// Every platform service as a fake, ready to hand to the application.
struct FakePlatformServices {
  // The optional path goes unchanged to the fake user directories; left empty, data_home() answers
  // empty.
  explicit FakePlatformServices(std::optional<std::filesystem::path> data_home = std::nullopt)
      : dirs(std::move(data_home)) {}
  PlatformServices services() {
    return {shell, dirs, screen, main_thread, probes, autostart, hotkeys, tray, single_copy};
  }

  FakeShell shell;
  FakeUserDirs dirs;
  FakeScreen screen;
  FakeMainThread main_thread;
  FakePointerProbes probes;
  FakeAutostart autostart;
  FakeHotkeyBackend hotkeys;
  FakeTrayBackend tray;
  FakeSingleCopyLock single_copy;
};

}  // namespace quillet::testing
