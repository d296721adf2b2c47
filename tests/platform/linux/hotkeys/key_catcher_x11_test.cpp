// Keys typed between a focus request and the focus, held and handed over on a real X server.
#include "platform/linux/x11_fixture.h"

#include <X11/keysym.h>

#include <string>

#include "platform/linux/hotkeys/key_catcher.h"
#include "platform/linux/hotkeys/late_keys.h"
#include "platform/linux/xtest_keyboard.h"

namespace quillet::x11test {
namespace {

using namespace std::chrono_literals;

// A window of the test's own that writes down the keys it is given.
class TypedInto {
 public:
  TypedInto() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    gtk_window_set_default_size(GTK_WINDOW(window_), 80, 40);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), &typed);
    gtk_widget_show(window_);
    EXPECT_TRUE(spin_until([this] { return mapped_on_server(gdk()); }, kHang));
  }
  ~TypedInto() { gtk_widget_destroy(window_); }
  TypedInto(const TypedInto&) = delete;
  TypedInto& operator=(const TypedInto&) = delete;

  GdkWindow* gdk() const { return gtk_widget_get_window(window_); }
  std::string typed;

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer typed) {
    *static_cast<std::string*>(typed) += gdk_keyval_name(key->keyval);
    return TRUE;
  }
  GtkWidget* window_;
};

class KeyCatcherX11 : public LiveProgram {
 protected:
  // Keys the server has sent to us but we have not read yet.
  void tap_unread(KeySym key) { keyboard.tap(key); }
  // Keys we have read (and the catcher holds).
  void tap_read(KeySym key) {
    keyboard.tap(key);
    ASSERT_TRUE(handle_sent_events());
  }
  Keyboard keyboard;
};

TEST_F(KeyCatcherX11, KeysOnTheirWayWhenTheKeyboardIsLetGoStillReachTheWindow) {
  TypedInto window;
  KeyCatcher catcher;
  catcher.start(window.gdk());
  ASSERT_TRUE(catcher.active());
  tap_read(XK_a);
  tap_unread(XK_b);
  tap_unread(XK_c);
  catcher.deliver();
  EXPECT_FALSE(catcher.active());
  EXPECT_TRUE(spin_until([&] { return window.typed == "abc"; }, kHang)) << window.typed;
  ASSERT_TRUE(handle_sent_events());
  EXPECT_EQ(window.typed, "abc") << "each key once";
}

TEST_F(KeyCatcherX11, KeysOnTheirWayGoToTheWindowTheyWereTypedForNotTheNextOne) {
  TypedInto first, second;
  KeyCatcher for_first, for_second;
  for_first.start(first.gdk());
  tap_unread(XK_a);
  for_first.deliver();
  // The next request takes the keyboard again before the first one's keys are read.
  for_second.start(second.gdk());
  ASSERT_TRUE(for_second.active());
  tap_read(XK_b);
  for_second.deliver();
  EXPECT_TRUE(spin_until([&] { return first.typed == "a" && second.typed == "b"; }, kHang))
      << first.typed << " / " << second.typed;
}

TEST_F(KeyCatcherX11, DroppingLetsTheKeysOnTheirWayGoToo) {
  TypedInto window;
  KeyCatcher catcher;
  catcher.start(window.gdk());
  tap_read(XK_a);
  tap_unread(XK_b);
  catcher.drop();
  ASSERT_TRUE(handle_sent_events());
  EXPECT_EQ(window.typed, "");
}

TEST_F(KeyCatcherX11, KeysOnTheirWayToAWindowThatHidesAreDropped) {
  TypedInto window;
  KeyCatcher catcher;
  catcher.start(window.gdk());
  tap_read(XK_a);
  tap_unread(XK_b);
  catcher.deliver();
  drop_late_keys_for(window.gdk());
  ASSERT_TRUE(handle_sent_events());
  EXPECT_EQ(window.typed, "a") << "the key held back was given before the window hid";
}

}  // namespace
}  // namespace quillet::x11test
