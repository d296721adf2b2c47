#include "platform/linux/glib/glib_main_thread.h"

#include <glib.h>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

gboolean run_work(gpointer data) {
  guard_callback("posted work", [&] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

gpointer hold(std::function<void()> work) {
  return new std::function<void()>(std::move(work));
}

void drop(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void GlibMainThread::post(std::function<void()> work) {
  // g_main_context_invoke would run at once when called on the loop's own thread, ahead of
  // work posted earlier; an idle source always queues.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, hold(std::move(work)), drop);
}

void GlibMainThread::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_work,
                     hold(std::move(work)), drop);
}

}  // namespace quillet
