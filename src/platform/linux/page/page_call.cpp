/*
 * Routes the page's bridge messages to the host's call handler. listen_for_page_calls registers a
 * reply-capable message handler in the bridge world and connects on_call with a heap CallRoute.
 * That route is deleted when the signal is disconnected. on_call wraps WebKit's reply in a
 * PageReply, and take_call checks the view's current URI, the message type and the handler before
 * handing the text over. Each refusal rejects with its own message, and a failure once the reply
 * exists rejects with the error text.
 */
#include "platform/linux/page/page_call.h"

#include <optional>
#include <string>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/page/page_bridge_script.h"
#include "platform/linux/page/page_origin.h"
#include "platform/linux/page/script_reply.h"

namespace quillet {
namespace {

// Fixed at connection time: the view to check, and the window and handler, which must outlive it.
struct CallRoute {
  WebKitWebView* view;
  Window* window;
  const PageCallHandler* handler;
};

void take_call(const CallRoute& route, JSCValue* value, const PageReply& reply) {
  // Checked against the view's current URI at each call, not at connection time.
  if (!is_page_uri(webkit_web_view_get_uri(route.view))) {
    reply.reject("refused: not the program's page");
    return;
  }
  if (!jsc_value_is_string(value)) {
    reply.reject("malformed call: expected text");
    return;
  }
  const GCharPtr text(jsc_value_to_string(value));
  // A null conversion becomes an empty message.
  const std::string message = text != nullptr ? text.get() : "";
  // Dereferenced at each call, so a handler replaced or emptied since listening began is seen
  // here.
  if (!*route.handler) {
    reply.reject("the host is not ready");
    return;
  }
  (*route.handler)(*route.window, message, reply);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply,
                 gpointer data) {
  std::optional<PageReply> reply;
  guard_callback(
      "page call",
      [&] {
        reply = page_reply_for(raw_reply, jsc_value_get_context(value));
        take_call(*static_cast<const CallRoute*>(data), value, *reply);
      },
      // Unless the handler answered before it failed, the page learns that the call failed.
      [&](const std::string& what) {
        // reply is empty only if page_reply_for itself failed; then nothing is answered here.
        if (reply) reply->reject("host error: " + what);
      });
  return TRUE;  // answered, now or later, through the reply
}

}  // namespace

void listen_for_page_calls(WebKitWebView* view, Window& window, const PageCallHandler& handler) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // The detail after "::" limits the signal to messages sent to the handler named kBridgeHandler.
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  // The destroy notify frees the CallRoute when this handler is disconnected.
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_call), new CallRoute{view, &window, &handler},
      [](gpointer route, GClosure*) { delete static_cast<CallRoute*>(route); }, GConnectFlags(0));
  // Registered only in kBridgeWorld, so scripts in the page's main world cannot see this handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
}

}  // namespace quillet
