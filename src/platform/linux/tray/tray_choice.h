#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <span>

#include "base/embedded_file.h"
#include "platform/tray_backend.h"

namespace quillet {

// How long the choice waits for the session bus and its notification area before it docks.
inline constexpr std::chrono::milliseconds kTrayChoiceWait{2000};

// The desktop's tray icon, chosen when it is shown without waiting on the event-loop thread: a
// StatusNotifierItem when a notification area host answers on the session bus within `wait`, an
// XEmbed icon otherwise. `icons` are the application icon's PNG files; they must outlive the tray.
std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons);
// The same on `bus` (null: none), for a bus at hand.
std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons,
                                             GDBusConnection* bus,
                                             std::chrono::milliseconds wait = kTrayChoiceWait);

}  // namespace quillet
