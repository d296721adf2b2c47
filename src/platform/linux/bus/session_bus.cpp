/*
 * Holds the session bus connection, either fetched asynchronously or given, and tells one waiting
 * callback once it is known. While connecting, when_ready keeps only the latest callback.
 * Afterwards it calls the callback at once with the connection, or with null and the reason there
 * is none.
 */
#include "platform/linux/bus/session_bus.h"

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/bus/dbus_call_result.h"

namespace quillet {

using Target = CallbackTarget<SessionBus>;

SessionBus::SessionBus() : connecting_(true), cancel_(adopt_object(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SESSION, cancel_.get(), on_connected, target_.give());
}

// A given connection gains a reference rather than being adopted; a null one with its reason makes
// a bus already known to be missing.
SessionBus::SessionBus(GDBusConnection* bus, std::string why)
    : bus_(bus != nullptr ? ref_object(bus) : nullptr), why_(std::move(why)) {}

SessionBus::~SessionBus() {
  if (cancel_) g_cancellable_cancel(cancel_.get());
}

void SessionBus::when_ready(Ready ready) {
  if (connecting_) {
    ready_ = std::move(ready);
    return;
  }
  ready(bus_.get(), why_);
}

void SessionBus::on_connected(GObject*, GAsyncResult* result, gpointer copy) {
  GError* raw = nullptr;
  auto bus = adopt_object(g_bus_get_finish(result, &raw));
  GErrorPtr error(raw);
  SessionBus* self = Target::find(copy);
  Target::forget(copy);
  if (self == nullptr) return;
  // State is set before the callback runs, so anything it calls, when_ready included, sees the
  // finished connection.
  self->connecting_ = false;
  self->bus_ = std::move(bus);
  if (!self->bus_) self->why_ = error_text(error);
  if (!self->ready_) return;
  // Taken out first: the one waiting may end this object.
  auto ready = std::move(self->ready_);
  // Held here too, for the same reason.
  const auto connection = self->bus_ ? ref_object(self->bus_.get()) : nullptr;
  const std::string why = self->why_;
  guard_callback("session bus", [&] { ready(connection.get(), why); });
}

}  // namespace quillet
