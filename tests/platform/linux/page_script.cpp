/*
 * Runs a script body in a web view as an async function and waits for its value by turning the
 * main loop. run_in_page shares a Pending with on_finished through a heap-held shared_ptr, so a
 * result that arrives after a timeout still has somewhere to land. read_value fills the Pending
 * with the value as text or with the error message.
 */
#include "platform/linux/page_script.h"

#include <memory>

#include "platform/linux/spin_until.h"
#include "platform/linux/window/gtk_app_window.h"

namespace quillet::testing {

namespace {

struct Pending {
  bool done = false;
  bool ok = false;
  std::string text;
};

// On failure ok stays false and text holds the error message, or "unknown failure" if none came.
void read_value(GObject* source, GAsyncResult* result, Pending& pending) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) {
    pending.text = error != nullptr ? error->message : "unknown failure";
    g_clear_error(&error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  pending.ok = true;
  pending.text = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(value);
}

void on_finished(GObject* source, GAsyncResult* result, gpointer data) {
  // Shared with the caller, who may have stopped waiting: the last owner frees it.
  std::unique_ptr<std::shared_ptr<Pending>> holder(static_cast<std::shared_ptr<Pending>*>(data));
  Pending& pending = **holder;
  // A C callback: nothing thrown may leave it.
  try {
    read_value(source, result, pending);
  } catch (...) {
    pending.text = "unreadable";  // short enough not to allocate
  }
  pending.done = true;
}

}  // namespace

Result<std::string> run_in_page(WebKitWebView* view, const std::string& body,
                                std::chrono::seconds timeout) {
  auto pending = std::make_shared<Pending>();
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_finished,
                                                 new std::shared_ptr<Pending>(pending));
  // A timeout drops only the caller's share, so the Pending lives on until on_finished runs.
  if (!spin_until([&] { return pending->done; }, timeout)) {
    return Result<std::string>::error("the page did not answer in time");
  }
  if (!pending->ok) return Result<std::string>::error(pending->text);
  return pending->text;
}

WebKitWebView* web_view_of(Window& window) {
  // A reference dynamic_cast throws std::bad_cast when the window is not a GtkAppWindow.
  return dynamic_cast<GtkAppWindow&>(window).web_view();
}

}  // namespace quillet::testing
