/*
 * Asks the bus daemon, synchronously, whether a well-known name has an owner, blocking the calling
 * thread for up to five seconds.
 */
#include "platform/linux/bus/bus_name_owner.h"

#include <gio/gio.h>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/linux_platform.h"

namespace quillet {

bool bus_name_has_owner(GDBusConnection* bus, const std::string& name) {
  constexpr int kTimeoutMs = 5000;
  GError* raw = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs,
      nullptr, &raw));
  GErrorPtr error(raw);
  // Any error, a timeout included, reads as not owned.
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

bool session_bus_name_has_owner(const std::string& name) {
  GError* raw = nullptr;
  auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  // Failing to reach the session bus also answers false.
  return bus && bus_name_has_owner(bus.get(), name);
}

}  // namespace quillet
