#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>

#include "platform/linux/spin_until.h"

namespace quillet::testing {

// Calls `method` of `name` on `bus` and turns the default main loop until the answer, an error
// included, has been dispatched. By then the bus and `name` have taken every message sent on `bus`
// before, and everything they sent it before answering has been dispatched. False on timeout.
inline bool bus_round_trip(GDBusConnection* bus, std::chrono::milliseconds timeout,
                           const char* name = "org.freedesktop.DBus",
                           const char* path = "/org/freedesktop/DBus",
                           const char* interface = "org.freedesktop.DBus",
                           const char* method = "GetId") {
  // The call may outlive a timed-out wait; the flag outlives both.
  auto answered = std::make_shared<bool>(false);
  g_dbus_connection_call(
      bus, name, path, interface, method, nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
      static_cast<gint>(timeout.count()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer flag) {
        std::unique_ptr<std::shared_ptr<bool>> done(static_cast<std::shared_ptr<bool>*>(flag));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
        **done = true;
      },
      new std::shared_ptr<bool>(answered));
  return spin_until([&] { return *answered; }, timeout);
}

// Turns the default main loop until a timer of `length`, started now, has fired: any timer due
// no later has been dispatched by then.
inline bool outlast(std::chrono::milliseconds length) {
  bool fired = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(length.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return gboolean(G_SOURCE_REMOVE);
      },
      &fired);
  if (spin_until([&] { return fired; }, length + std::chrono::seconds(30))) return true;
  g_source_remove(timer);
  return false;
}

}  // namespace quillet::testing
