#include "platform/linux/bus/bus_flush.h"

#include <memory>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {

void flush_before_leaving(GDBusConnection* bus, std::chrono::milliseconds at_most) {
  if (bus == nullptr || g_dbus_connection_is_closed(bus)) return;
  // Shared with the callback, which may come after the wait has given up, or never. Made before
  // the context is pushed: nothing after the push may throw and leave it pushed.
  auto done = std::make_unique<std::shared_ptr<bool>>(std::make_shared<bool>(false));
  const std::shared_ptr<bool> flushed = *done;
  // The flush answers in a context of its own, so waiting for it dispatches nothing else.
  const MainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  g_dbus_connection_flush(
      bus, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer copy) {
        g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
        const std::unique_ptr<std::shared_ptr<bool>> shared(
            static_cast<std::shared_ptr<bool>*>(copy));
        **shared = true;
      },
      done.release());
  const gint64 deadline = g_get_monotonic_time() + at_most.count() * 1000;
  while (!*flushed && g_get_monotonic_time() < deadline) {
    const AttachedSourcePtr tick(g_timeout_source_new(10));
    g_source_set_callback(
        tick.get(), [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
    g_source_attach(tick.get(), context.get());
    g_main_context_iteration(context.get(), TRUE);
  }
  g_main_context_pop_thread_default(context.get());
}

}  // namespace quillet
