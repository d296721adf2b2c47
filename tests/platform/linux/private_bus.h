#pragma once

#include <gio/gio.h>
#include <signal.h>

#include <stdexcept>
#include <string>

#include "platform/linux/child_process.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet::testing {

// A session bus of the test's own: a dbus-daemon started for it and ended with it.
class PrivateBus {
 public:
  PrivateBus() {
    if (address().empty()) throw std::runtime_error("dbus-daemon reported no address");
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return daemon_.first_line(); }

  // The daemon stopped: connections stay open and nothing on them is answered, as a bus that has
  // hung; and resumed.
  void pause() {
    if (!daemon_.signal(SIGSTOP)) throw std::runtime_error("cannot stop dbus-daemon");
  }
  void resume() { daemon_.signal(SIGCONT); }

  // A new connection of its own, as another process would have.
  GObjectPtr<GDBusConnection> connect() const {
    GError* raw = nullptr;
    auto bus = adopt_object(g_dbus_connection_new_for_address_sync(
        address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    GErrorPtr error(raw);
    if (!bus) throw std::runtime_error(error ? error->message : "cannot connect");
    return bus;
  }

 private:
  ChildProcess daemon_{
      {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}};
};

}  // namespace quillet::testing
