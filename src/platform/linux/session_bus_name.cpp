/*
 * Claims a well-known session-bus name as the one-copy lock. on_session_bus connects to the bus
 * and keeps the connection's error text for later. claim then asks for the name and remembers
 * success, so later calls return Claimed without asking again. Every failure to check is reported
 * on standard error and treated as Claimed, so only a name held by another owner stops start-up.
 */
#include "platform/linux/session_bus_name.h"

#include <cstdio>

#include "platform/linux/dbus_call_result.h"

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
  // A null connection is passed on as it is; the constructor accepts it and claim then reports
  // `why`.
  auto bus = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return std::make_unique<SessionBusName>(bus.get(), std::move(name),
                                          error ? error_text(error) : "no session bus");
}

CopyClaim SessionBusName::claim() {
  if (owned_) return CopyClaim::Claimed;
  if (!bus_) {
    report_unchecked(name_, why_);
    return CopyClaim::Claimed;
  }
  // Synchronous: start-up cannot go on before it knows.
  const auto owned = request_bus_name(bus_.get(), name_);
  if (!owned.is_ok()) {
    report_unchecked(name_, owned.message());
    return CopyClaim::Claimed;
  }
  if (!owned.value()) return CopyClaim::HeldByAnother;
  owned_ = true;
  return CopyClaim::Claimed;
}

}  // namespace quillet
