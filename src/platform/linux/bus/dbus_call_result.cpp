/*
 * Helpers that turn D-Bus call results into error text and that ask for a well-known bus name.
 */
#include "platform/linux/bus/dbus_call_result.h"

namespace quillet {

std::string error_text(const GErrorPtr& error) {
  return error ? error->message : "unknown error";
}

std::optional<std::string> finish_call(GObject* bus, GAsyncResult* result) {
  GError* raw = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  const GErrorPtr error(raw);
  // A reply means success; the holders free both the reply and the error on every path.
  if (reply) return std::nullopt;
  return error_text(error);
}

std::unique_ptr<BusCall> request_bus_name(GDBusConnection* bus, const std::string& name,
                                          std::function<void(Result<bool> owned)> answered) {
  return std::make_unique<BusCall>(
      bus,
      BusMethod{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName"},
      g_variant_new("(su)", name.c_str(), guint32{G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE}), "(u)", -1,
      [answered = std::move(answered)](GVariantPtr reply, const std::string& error) {
        if (!reply) return answered(Result<bool>::error(error));
        guint32 answer = 0;
        g_variant_get(reply.get(), "(u)", &answer);
        constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
        // Owning the name already counts as owned; every other reply code gives false.
        answered(answer == kPrimaryOwner || answer == kAlreadyOwner);
      });
}

}  // namespace quillet
