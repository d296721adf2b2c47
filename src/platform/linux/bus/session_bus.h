#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/linux/glib/callback_target.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

// The session bus a part talks over, at hand or still being connected to. Connecting never waits
// on the event-loop thread; a bus that takes the connection and then says nothing never becomes
// ready, so each user bounds its own wait.
class SessionBus {
 public:
  // The connection, or null and why there is none.
  using Ready = std::function<void(GDBusConnection* bus, const std::string& why)>;

  // The user's session bus; connecting starts now.
  SessionBus();
  // One at hand; null stands for no bus, for the reason `why`.
  explicit SessionBus(GDBusConnection* bus, std::string why = "no session bus");
  // Cancels connecting: `ready` is then never called.
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Runs `ready` once the connection is there or has failed: at once when that is known already,
  // later on the event-loop thread otherwise. A later call replaces an earlier waiting one.
  void when_ready(Ready ready);

 private:
  static void on_connected(GObject*, GAsyncResult* result, gpointer copy);

  bool connecting_ = false;
  GObjectPtr<GDBusConnection> bus_;
  std::string why_;
  GObjectPtr<GCancellable> cancel_;
  Ready ready_;
  CallbackTarget<SessionBus> target_{this};
};

}  // namespace quillet
