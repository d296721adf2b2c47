/*
 * Builds the Linux platform parts behind the header's factory functions, leaving each part's
 * construction to its own class.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/bus/session_bus_name.h"
#include "platform/linux/glib/glib_main_thread.h"
#include "platform/linux/hotkeys/hotkey_choice.h"
#include "platform/linux/hotkeys/x11_hotkey_backend.h"
#include "platform/linux/window/gdk_screen.h"
#include "platform/linux/window/xcb_pointer_probe.h"

namespace quillet {

std::unique_ptr<Screen> make_screen() {
  return std::make_unique<GdkScreenInfo>();
}

std::unique_ptr<MainThreadPoster> make_main_thread() {
  return std::make_unique<GlibMainThread>();
}

std::unique_ptr<PointerProbeSource> make_pointer_probes() {
  return std::make_unique<XcbPointerProbes>();
}

Result<std::unique_ptr<HotkeyBackend>> make_hotkeys(const std::string& app_id,
                                                    std::vector<PortalShortcut> offered) {
  // The receiver of X key events exists before any window does.
  auto x_grab = X11HotkeyBackend::open();
  // The X backend is made before make_linux_hotkeys chooses how hotkeys are bound. Without an X
  // display the whole call fails with open's message.
  if (!x_grab.is_ok()) return Result<std::unique_ptr<HotkeyBackend>>::error(x_grab.message());
  return make_linux_hotkeys(std::move(x_grab.value()), app_id, std::move(offered));
}

std::unique_ptr<SingleCopyLock> make_single_copy_lock(const std::string& name) {
  return SessionBusName::on_session_bus(name);
}

}  // namespace quillet
