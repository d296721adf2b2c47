/*
 * Makes one desktop portal call whose answer comes later as a Response signal on a request object,
 * at a path built from the bus's unique name and the token. The constructor subscribes to that
 * signal, arms a timeout, then calls the method. The first of three outcomes (the call's failure,
 * the signal, the timeout) goes through finish, which empties report_ before stop tears the rest
 * down, so only one is reported. Bus callbacks reach the object through copies from target_, which
 * find nothing once it is destroyed.
 */
#include "platform/linux/hotkeys/portal_request.h"

#include <optional>

#include "platform/linux/bus/dbus_call_result.h"
#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
using Target = CallbackTarget<PortalRequest>;

}  // namespace

void close_portal_object(GDBusConnection* bus, const std::string& path, const char* interface) {
  g_dbus_connection_call(bus, kPortalName, path.c_str(), interface, "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

std::string PortalRequest::object_path(GDBusConnection* bus, const char* kind,
                                       const std::string& token) {
  const gchar* unique = g_dbus_connection_get_unique_name(bus);
  // The unique name loses its leading ':' and its dots become '_': ':1.42' gives '1_42'. A name
  // without ':' gives an empty sender.
  std::string sender = unique != nullptr && *unique == ':' ? unique + 1 : "";
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/" + kind + "/" + sender + "/" + token;
}

PortalRequest::PortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                             GVariant* args, const std::string& token,
                             std::chrono::milliseconds wait, Report report)
    : bus_(ref_object(bus)),
      path_(object_path(bus, "request", token)),
      report_(std::move(report)),
      cancel_(adopt_object(g_cancellable_new())) {
  // Listening before asking: the answer may follow the call at once.
  response_id_ = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kRequestInterface, "Response", path_.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_response, target_.give(), Target::forget);
  timeout_.reset(g_timeout_source_new(static_cast<guint>(wait.count())));
  g_source_set_callback(timeout_.get(), on_timeout, this, nullptr);
  g_source_attach(timeout_.get(), g_main_context_get_thread_default());
  g_dbus_connection_call(bus, kPortalName, kPortalPath, interface, method, args,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancel_.get(),
                         on_called, target_.give());
}

PortalRequest::~PortalRequest() {
  // An empty report_ means finish already ran stop. Otherwise the request is torn down and nothing
  // is reported.
  if (report_) stop();
}

void PortalRequest::stop() {
  if (response_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), response_id_);
  response_id_ = 0;
  timeout_.reset();
  g_cancellable_cancel(cancel_.get());
  // Once the portal has answered, or the call itself failed, no request stands to be closed.
  if (answered_ || call_failed_) return;
  // The request may still stand, its dialog in front of the user.
  close_portal_object(bus_.get(), path_, kRequestInterface);
}

void PortalRequest::finish(PortalAnswer answer) {
  if (!report_) return;
  // A moved-from std::function is only valid but unspecified, so it is emptied explicitly. An
  // empty report_ is what marks the request done, even if the report destroys this object.
  const Report report = std::move(report_);
  report_ = nullptr;
  stop();
  report(std::move(answer));
}

void PortalRequest::on_called(GObject* bus, GAsyncResult* result, gpointer copy) {
  std::optional<std::string> failed;
  // A successful call yields no failure; the answer then comes as the Response signal.
  guard_callback("desktop portal call", [&] { failed = finish_call(bus, result); });
  PortalRequest* self = Target::find(copy);
  Target::forget(copy);
  if (self == nullptr || !failed) return;
  guard_callback("desktop portal call", [&] {
    self->call_failed_ = true;
    PortalAnswer answer;
    answer.failure = *failed;
    self->finish(std::move(answer));
  });
}

void PortalRequest::on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* args, gpointer copy) {
  PortalRequest* self = Target::find(copy);
  // A Response whose body is not (ua{sv}) is ignored, and the request keeps waiting.
  if (self == nullptr || !g_variant_is_of_type(args, G_VARIANT_TYPE("(ua{sv})"))) return;
  guard_callback("desktop portal answer", [&] {
    PortalAnswer answer;
    GVariant* results = nullptr;
    g_variant_get(args, "(u@a{sv})", &answer.code, &results);
    answer.results.reset(results);
    // Set before finish, so stop sends no Close for a request the portal has already ended.
    self->answered_ = true;
    self->finish(std::move(answer));
  });
}

gboolean PortalRequest::on_timeout(gpointer self) {
  guard_callback("desktop portal request", [&] {
    PortalAnswer answer;
    answer.failure = "the desktop portal did not answer in time";
    static_cast<PortalRequest*>(self)->finish(std::move(answer));
  });
  return G_SOURCE_REMOVE;
}

}  // namespace quillet
