/*
 * Asks the session bus whether a StatusNotifier host is present, in two synchronous calls of two
 * seconds at most each: whether the watcher's name has an owner, then the watcher's
 * IsStatusNotifierHostRegistered property. A failed call, a missing owner or a non-boolean value
 * counts as absent.
 */
#include "platform/linux/sni_watcher.h"

#include "platform/linux/gobject_ptr.h"

namespace quillet {
namespace {

constexpr int kAnswerTimeoutMs = 2000;

GVariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                 const char* method, GVariant* args, const char* reply_type) {
  // NO_AUTO_START keeps the query from starting a watcher through bus activation; errors are
  // dropped and come back as a null reply.
  return GVariantPtr(g_dbus_connection_call_sync(
      bus, name, path, interface, method, args, G_VARIANT_TYPE(reply_type),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerTimeoutMs, nullptr, nullptr));
}

}  // namespace

bool sni_host_present(GDBusConnection* bus) {
  const auto owned =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "NameHasOwner", g_variant_new("(s)", kSniWatcherName), "(b)");
  gboolean has_owner = FALSE;
  if (owned == nullptr) return false;
  g_variant_get(owned.get(), "(b)", &has_owner);
  if (!has_owner) return false;
  const auto host =
      call(bus, kSniWatcherName, kSniWatcherPath, "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", kSniWatcherInterface, "IsStatusNotifierHostRegistered"), "(v)");
  if (host == nullptr) return false;
  GVariantPtr value(g_variant_get_child_value(host.get(), 0));
  GVariantPtr inner(g_variant_get_variant(value.get()));
  return g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(inner.get());
}

}  // namespace quillet
