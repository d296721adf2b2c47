#pragma once

#include <gio/gio.h>

namespace quillet {

inline constexpr const char* kSniWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kSniWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kSniWatcherInterface = "org.kde.StatusNotifierWatcher";

// Whether a notification area is there to show items: a watcher owns its name on `bus` and says
// a host has registered with it. Waits for the watcher's answer a short while at most.
bool sni_host_present(GDBusConnection* bus);

}  // namespace quillet
