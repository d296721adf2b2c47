#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/linux/glib/callback_target.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

// Where a D-Bus method call goes.
struct BusMethod {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
  GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE;
};

// One method call whose reply comes later on the event-loop thread, or its failure once
// `timeout_ms` has passed without one. Destroying it cancels the call: the reply then finds nobody.
class BusCall {
 public:
  // The reply, or null and why there is none.
  using Reply = std::function<void(GVariantPtr reply, const std::string& error)>;

  // `args` is consumed when floating; `reply_type` may be null for any reply.
  BusCall(GDBusConnection* bus, const BusMethod& method, GVariant* args, const char* reply_type,
          int timeout_ms, Reply reply);
  ~BusCall();
  BusCall(const BusCall&) = delete;
  BusCall& operator=(const BusCall&) = delete;

 private:
  static void on_reply(GObject* bus, GAsyncResult* result, gpointer copy);

  Reply reply_;
  GObjectPtr<GCancellable> cancel_;
  CallbackTarget<BusCall> target_{this};
};

}  // namespace quillet
