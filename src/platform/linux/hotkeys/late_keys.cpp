#include "platform/linux/hotkeys/late_keys.h"

#include <gdk/gdkx.h>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

struct LateKeys {
  GdkWindow* root = nullptr;
  GObjectPtr<GdkWindow> window;  // while keys may still come
  unsigned long ungrab_serial = 0;
  guint idle = 0;
};

// The keyboard grab is the client's, not a window's: one ungrab at a time has keys in flight.
// Never destroyed: at exit the toolkit may be gone before a static's destructor would run.
LateKeys& late = *new LateKeys;

GdkFilterReturn on_root_event(GdkXEvent* raw, GdkEvent*, gpointer) {
  const auto& xevent = *static_cast<XEvent*>(raw);
  if (is_late_key(xevent)) {
    guard_callback("late keys", [&] {
      put_key_event(late.window.get(),
                    key_event_for(late.window.get(), xevent.xkey, xevent.type == KeyPress));
    });
  }
  return GDK_FILTER_CONTINUE;
}

void stop() {
  if (!late.window) return;
  gdk_window_remove_filter(late.root, on_root_event, nullptr);
  if (late.idle != 0) g_source_remove(late.idle);
  late = LateKeys{};
}

gboolean on_all_read(gpointer) {
  late.idle = 0;
  stop();
  return G_SOURCE_REMOVE;
}

}  // namespace

KeyEventPtr key_event_for(GdkWindow* window, const XKeyEvent& key, bool press) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  const auto state = static_cast<GdkModifierType>(key.state);
  const int group = static_cast<int>((key.state >> 13) & 0x3);
  guint keyval = GDK_KEY_VoidSymbol;
  gdk_keymap_translate_keyboard_state(keymap, key.keycode, state, group, &keyval, nullptr, nullptr,
                                      nullptr);
  KeyEventPtr event(gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE));
  event->key.time = static_cast<guint32>(key.time);
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(key.keycode);
  event->key.group = static_cast<guint8>(group);
  event->key.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, key.keycode) ? 1 : 0;
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  gdk_event_set_device(event.get(), keyboard);
  gdk_event_set_source_device(event.get(), keyboard);
  return event;
}

void put_key_event(GdkWindow* window, KeyEventPtr event) {
  // The event's own reference, given back when it is freed.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  gdk_display_put_event(gdk_window_get_display(window), event.get());
}

void send_late_keys_to(GdkWindow* root, GdkWindow* window, unsigned long ungrab_serial) {
  stop();
  late.root = root;
  late.window = ref_object(window);
  late.ungrab_serial = ungrab_serial;
  gdk_window_add_filter(root, on_root_event, nullptr);
  // After the round trip every key sent before the ungrab waits in the queue, and GDK's event
  // source outranks an idle one: the idle comes once GDK has read them all.
  XSync(GDK_WINDOW_XDISPLAY(root), False);
  late.idle = g_idle_add(on_all_read, nullptr);
}

bool is_late_key(const XEvent& event) {
  return (event.type == KeyPress || event.type == KeyRelease) && late.window &&
         event.xkey.window == GDK_WINDOW_XID(late.root) && event.xany.serial < late.ungrab_serial;
}

void drop_late_keys_for(GdkWindow* window) {
  if (late.window.get() == window) stop();
}

}  // namespace quillet
