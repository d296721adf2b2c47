/*
 * Makes one asynchronous D-Bus method call and hands its reply, or the error text, to the stored
 * callback. GLib carries the callback target's token rather than this object, so a reply arriving
 * after destruction finds no object and is dropped. Destruction also cancels the call.
 */
#include "platform/linux/bus/bus_call.h"

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/bus/dbus_call_result.h"

namespace quillet {

using Target = CallbackTarget<BusCall>;

BusCall::BusCall(GDBusConnection* bus, const BusMethod& method, GVariant* args,
                 const char* reply_type, int timeout_ms, Reply reply)
    : reply_(std::move(reply)), cancel_(adopt_object(g_cancellable_new())) {
  g_dbus_connection_call(bus, method.name, method.path, method.interface, method.method, args,
                         reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr, method.flags,
                         timeout_ms, cancel_.get(), on_reply, target_.give());
}

BusCall::~BusCall() {
  g_cancellable_cancel(cancel_.get());
}

void BusCall::on_reply(GObject* bus, GAsyncResult* result, gpointer copy) {
  GError* raw = nullptr;
  // Finished before the owner is looked up, so the reply and error are released even when nobody
  // waits for them.
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  GErrorPtr error(raw);
  BusCall* self = Target::find(copy);
  Target::forget(copy);
  if (self == nullptr) return;
  // Taken out first: whoever hears the reply may end the call.
  auto heard = std::move(self->reply_);
  const std::string why = reply ? std::string() : error_text(error);
  guard_callback("bus call", [&] { heard(std::move(reply), why); });
}

}  // namespace quillet
