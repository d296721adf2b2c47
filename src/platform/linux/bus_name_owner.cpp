/*
 * Asks the session bus, blocking, whether a name has an owner. The connection and the call are
 * both synchronous, and the call waits up to five seconds. Any error counts as not owned.
 */
#include "platform/linux/bus_name_owner.h"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"

namespace quillet {

bool session_bus_name_has_owner(const std::string& name) {
  constexpr int kTimeoutMs = 5000;
  GError* raw = nullptr;
  auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr bus_error(raw);
  if (!bus) return false;
  // The earlier error now belongs to `bus_error`, so the pointer is cleared before it is reused.
  raw = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &raw));
  GErrorPtr call_error(raw);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

}  // namespace quillet
