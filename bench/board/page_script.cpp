/*
 * Lets synchronous bench code wait on the GLib main loop. spin_until iterates the default context
 * until a predicate holds or a deadline passes. run_in_page starts an async JavaScript call in a
 * web view, then spins until the call's callback has filled a shared Pending record. That record
 * has two owners, the caller's shared_ptr and a heap copy passed as callback data, so a caller
 * that times out and returns still leaves it alive for a late callback.
 */
#include "page_script.h"

#include <functional>
#include <memory>

namespace quillet::bench {

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds duration) {
  // The tick bounds each blocking iteration, so the deadline holds on an idle loop.
  const guint tick = g_timeout_add(
      5, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  bool met = true;
  while (!done()) {
    // The deadline is checked only while the predicate is false, so a predicate already true
    // returns true even with a zero duration.
    if (std::chrono::steady_clock::now() > deadline) {
      met = false;
      break;
    }
    // Blocks until some source fires; the 5 ms tick makes sure that happens at least that often.
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return met;
}

namespace {

struct Pending {
  bool done = false;
  bool ok = false;
  std::string text;
};

void read_value(GObject* source, GAsyncResult* result, Pending& pending) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) {
    // The message is copied into the string before g_clear_error frees the error.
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
  // Set last, after ok and text, because the waiting loop reads text as soon as it sees done.
  pending.done = true;
}

}  // namespace

Result<std::string> run_in_page(WebKitWebView* view, const std::string& body,
                                std::chrono::seconds timeout) {
  auto pending = std::make_shared<Pending>();
  // A length of -1 means the body is NUL-terminated. The body is the function's body, so it must
  // return its value itself, as "return ...".
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_finished,
                                                 new std::shared_ptr<Pending>(pending));
  if (!spin_until([&] { return pending->done; }, timeout)) {
    return Result<std::string>::error("the page did not answer in time");
  }
  if (!pending->ok) return Result<std::string>::error(pending->text);
  return pending->text;
}

}  // namespace quillet::bench
