#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <span>

#include "base/embedded_file.h"
#include "platform/linux/linux_platform.h"
#include "platform/tray_backend.h"

namespace quillet {

// How long the choice waits for the session bus and its notification area before it docks.
inline constexpr std::chrono::milliseconds kTrayChoiceWait{2000};

// make_linux_tray on `bus` (null: none), for a bus at hand: a notification area host must answer
// within `wait`. Choosing never waits on the event-loop thread.
std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons,
                                             GDBusConnection* bus,
                                             std::chrono::milliseconds wait = kTrayChoiceWait);

}  // namespace quillet
