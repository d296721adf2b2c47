#include "platform/linux/glib/glib_main_thread.h"

#include <glib.h>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {

void GlibMainThread::post(std::function<void()> work) {
  // g_main_context_invoke would run at once when called on the loop's own thread, ahead of
  // work posted earlier; an idle source always queues.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard_callback("posted work", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quillet
