#pragma once

#include <gio/gio.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet::testing {

// A session bus of the test's own: a dbus-daemon started for it and ended with it.
class PrivateBus {
 public:
  PrivateBus() : daemon_(session_argv()) {
    if (address().empty()) throw std::runtime_error("dbus-daemon reported no address");
  }
  // A bus that starts no service on demand: a name is owned only by what the test starts (a
  // session bus would start the desktop's own keyring, say, in the user's home).
  struct NoActivation {
    std::filesystem::path config;  // where to write the bus's configuration
  };
  explicit PrivateBus(const NoActivation& bare) : daemon_(bare_argv(bare.config)) {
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
  static std::vector<std::string> session_argv() {
    return {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
  }
  static std::vector<std::string> bare_argv(const std::filesystem::path& config) {
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    return {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile",
            "--print-address=1"};
  }

  ChildProcess daemon_;
};

}  // namespace quillet::testing
