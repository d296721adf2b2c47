/*
 * Synchronous and finishing helpers for D-Bus calls, which turn GLib errors into text.
 */
#include "platform/linux/dbus_call_result.h"

namespace quillet {

std::string error_text(const GErrorPtr& error) {
  return error ? error->message : "unknown error";
}

std::optional<std::string> finish_call(GObject* bus, GAsyncResult* result) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  GErrorPtr error(raw);
  if (reply != nullptr) {
    // Only success is reported, so the reply is released at once.
    g_variant_unref(reply);
    return std::nullopt;
  }
  return error_text(error);
}

Result<bool> request_bus_name(GDBusConnection* bus, const std::string& name) {
  GError* raw = nullptr;
  // Blocks the calling thread; -1 asks GDBus for its default timeout.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), guint32{G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE}),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  GErrorPtr error(raw);
  if (reply == nullptr) return Result<bool>::error(error_text(error));
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
  // Any other reply, such as the name being held elsewhere, gives false because the request never
  // queues.
  return answer == kPrimaryOwner || answer == kAlreadyOwner;
}

}  // namespace quillet
