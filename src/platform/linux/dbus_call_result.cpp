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
    g_variant_unref(reply);
    return std::nullopt;
  }
  return error_text(error);
}

}  // namespace quillet
