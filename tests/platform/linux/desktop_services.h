// The platform services of the program running on a real desktop for a test or a measurement:
// the real windows, screen, main loop and pointer, with start on login, the global keys, the tray
// icon and the one-copy lock left out (tests grab what they need themselves).
#pragma once

#include "app/application.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_hotkey_backend.h"
#include "fakes/fake_single_copy.h"
#include "fakes/fake_tray_backend.h"
#include "platform/linux/glib/glib_main_thread.h"
#include "platform/linux/posix_paths.h"
#include "platform/linux/window/gdk_screen.h"
#include "platform/linux/window/xcb_pointer_probe.h"

namespace quillet::testing {

// One set per process, shared by every caller.
inline PlatformServices desktop_services(WebViewShell& shell) {
  static const XdgUserDirs dirs;
  static const GdkScreenInfo screen;
  static GlibMainThread main_thread;
  static XcbPointerProbes probes;
  static FakeAutostart autostart;
  static FakeHotkeyBackend hotkeys;
  static FakeTrayBackend tray;
  static FakeSingleCopyLock single_copy;
  return {shell, dirs, screen, main_thread, probes, autostart, hotkeys, tray, single_copy};
}

}  // namespace quillet::testing
