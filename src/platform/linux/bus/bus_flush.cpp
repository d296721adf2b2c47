#include "platform/linux/bus/bus_flush.h"

#include <memory>

namespace quillet {

void flush_before_leaving(GDBusConnection* bus, std::chrono::milliseconds at_most) {
  if (bus == nullptr || g_dbus_connection_is_closed(bus)) return;
  // The flush answers in a context of its own, so waiting for it dispatches nothing else.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // Shared with the callback, which may come after the wait has given up, or never.
  auto* done = new std::shared_ptr<bool>(std::make_shared<bool>(false));
  const std::shared_ptr<bool> flushed = *done;
  g_dbus_connection_flush(
      bus, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer copy) {
        g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
        auto* shared = static_cast<std::shared_ptr<bool>*>(copy);
        **shared = true;
        delete shared;
      },
      done);
  const gint64 deadline = g_get_monotonic_time() + at_most.count() * 1000;
  while (!*flushed && g_get_monotonic_time() < deadline) {
    GSource* tick = g_timeout_source_new(10);
    g_source_set_callback(
        tick, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace quillet
