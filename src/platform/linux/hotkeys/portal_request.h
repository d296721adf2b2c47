#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/linux/glib/callback_target.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Closes a request or session the portal made for us. Nothing to wait for, and a portal that is
// gone is not started for it.
void close_portal_object(GDBusConnection* bus, const std::string& path, const char* interface);

// What became of one request to the desktop portal.
struct PortalAnswer {
  std::string failure;  // why no answer came; empty when one did
  guint32 code = 2;     // the answer: 0 granted, 1 declined by the user, 2 ended otherwise
  GVariantPtr results;  // a{sv}, with an answer

  bool arrived() const { return failure.empty(); }
};

// One call of a desktop portal method whose answer comes later, as the Response signal of a Request
// object, perhaps only once the user has answered a dialog. Reported once, on the thread-default
// main context it was made on: the answer, the call's failure, or that none came within the wait.
// Destroyed before that, it cancels the call and closes the request, which takes the portal's
// dialog down; nothing is reported then.
class PortalRequest {
 public:
  using Report = std::function<void(PortalAnswer answer)>;

  // `args` (a floating reference, taken) must hold the option "handle_token" set to `token`.
  PortalRequest(GDBusConnection* bus, const char* interface, const char* method, GVariant* args,
                const std::string& token, std::chrono::milliseconds wait, Report report);
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;
  ~PortalRequest();

  // Where the portal puts a request or session of `bus`'s with `token`; `kind` is "request" or
  // "session".
  static std::string object_path(GDBusConnection* bus, const char* kind, const std::string& token);

 private:
  static void on_called(GObject* bus, GAsyncResult* result, gpointer copy);
  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* args, gpointer copy);
  static gboolean on_timeout(gpointer self);
  // Reports, after which `this` may be gone.
  void finish(PortalAnswer answer);
  void stop();

  GObjectPtr<GDBusConnection> bus_;
  std::string path_;
  Report report_;
  GObjectPtr<GCancellable> cancel_;
  AttachedSourcePtr timeout_;
  guint response_id_ = 0;
  bool call_failed_ = false;
  bool answered_ = false;
  CallbackTarget<PortalRequest> target_{this};
};

}  // namespace quillet
