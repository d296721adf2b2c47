#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "platform/linux/bus/bus_call.h"

namespace quillet {

inline constexpr const char* kSniWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kSniWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kSniWatcherInterface = "org.kde.StatusNotifierWatcher";

// Asks whether a notification area is there to show items: a watcher owns its name on `bus` and
// says a host has registered with it. `answered` runs once on the event-loop thread; each answer
// is waited for a short while at most, and none counts as no. Destroying the probe forgets it;
// `bus` must outlive it.
class SniHostProbe {
 public:
  SniHostProbe(GDBusConnection* bus, std::function<void(bool present)> answered);

 private:
  void ask_for_host(GDBusConnection* bus);
  void answer(bool present);

  std::function<void(bool present)> answered_;
  std::unique_ptr<BusCall> call_;
};

}  // namespace quillet
