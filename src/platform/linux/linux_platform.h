#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/embedded_file.h"
#include "base/outcome.h"
#include "platform/hotkey_backend.h"
#include "platform/main_thread.h"
#include "platform/page_source.h"
#include "platform/pointer_probe.h"
#include "platform/screen.h"
#include "platform/single_copy.h"
#include "platform/tray_backend.h"
#include "platform/web_view_shell.h"

namespace quillet {

// The Linux desktop as the rest of the program sees it: the platform's parts, made here, and the
// few facts the program asks before it makes them. The parts belong to the event-loop thread; the
// toolkit stays behind these declarations.

// The program draws through X11 only (through XWayland in a Wayland session). Fails, saying so,
// when this process's environment names no X display.
Outcome need_x_display();

// Opens the display and prepares GTK and the shared web context. Fails when there is no display.
Result<std::unique_ptr<WebViewShell>> make_gtk_shell(const PageSource& page,
                                                     std::span<const EmbeddedFile> icons);

// The display's monitors and pointer.
std::unique_ptr<Screen> make_screen();
// Work queued on the main loop, run in order.
std::unique_ptr<MainThreadPoster> make_main_thread();
// Where the pointer is over the board, over a display connection of their own.
std::unique_ptr<PointerProbeSource> make_pointer_probes();

// A shortcut a Wayland desktop lists: its id, its keys, and what it does in the desktop's words.
struct PortalShortcut {
  std::string id;
  KeyCombination combination;
  std::string description;
};

// The global keys: grabbed on the X display, or in a Wayland session whose desktop portal offers
// global shortcuts, bound there as `offered` under `app_id`. Fails when the display is not an X
// display.
Result<std::unique_ptr<HotkeyBackend>> make_hotkeys(const std::string& app_id,
                                                    std::vector<PortalShortcut> offered);

// The desktop's tray icon, chosen when it is shown: a StatusNotifierItem when a notification area
// answers on the session bus soon, an XEmbed icon otherwise. `icons` are the application icon's
// PNG files; they must outlive the tray.
std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons);

// One copy per session: the well-known `name` owned on the user's session bus.
std::unique_ptr<SingleCopyLock> make_single_copy_lock(const std::string& name);

// Whether some process owns the well-known `name` on the user's session bus; false when there
// is no session bus to ask. Waits for the bus's answer: not for the event-loop thread.
bool session_bus_name_has_owner(const std::string& name);

}  // namespace quillet
