#include "platform/linux/session_bus_name.h"

#include <cstdio>

namespace quillet {
namespace {

void report_unchecked(const std::string& name, const std::string& why) {
  std::fprintf(stderr,
               "quillet: cannot own %s on the session bus (%s); another copy would go "
               "unnoticed\n",
               name.c_str(), why.c_str());
}

}  // namespace

SessionBusName::SessionBusName(GDBusConnection* bus, std::string name, std::string why)
    : bus_(bus != nullptr ? ref_object(bus) : nullptr),
      name_(std::move(name)),
      why_(std::move(why)) {}

std::unique_ptr<SessionBusName> SessionBusName::on_session_bus(std::string name) {
  GError* raw = nullptr;
  auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return std::make_unique<SessionBusName>(bus.get(), std::move(name),
                                          error ? error->message : "no session bus");
}

CopyClaim SessionBusName::claim() {
  if (owned_) return CopyClaim::Claimed;
  if (!bus_) {
    report_unchecked(name_, why_);
    return CopyClaim::Claimed;
  }
  GError* raw = nullptr;
  // Synchronous: start-up cannot go on before it knows.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName",
      g_variant_new("(su)", name_.c_str(), guint32{G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE}),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  GErrorPtr error(raw);
  if (reply == nullptr) {
    report_unchecked(name_, error ? error->message : "no answer");
    return CopyClaim::Claimed;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
  if (answer != kPrimaryOwner && answer != kAlreadyOwner) return CopyClaim::HeldByAnother;
  owned_ = true;
  return CopyClaim::Claimed;
}

}  // namespace quillet
