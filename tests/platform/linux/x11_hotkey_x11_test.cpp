// Hotkeys as key grabs on a real X server: refusals, presses, held keys and the lock keys.
#include "platform/linux/x11_fixture.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <memory>

#include "hotkeys/hotkey_parser.h"
#include "hotkeys/hotkey_service.h"
#include "platform/linux/x11_hotkey_backend.h"

namespace quillet::x11test {
namespace {

using namespace std::chrono_literals;

// Parses hotkey text for a test; a parse failure is recorded against the running test before
// value() is taken.
KeyCombination keys(const char* text) {
  auto parsed = parse_hotkey(text);
  EXPECT_TRUE(parsed.is_ok()) << parsed.message();
  return parsed.value();
}

// The Xlib connection behind GDK's default display; the tests use it only for keycode lookup and
// for reading the modifier masks.
Display* gdk_xdisplay() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Another X client: a program of its own on the same server.
class OtherClient {
 public:
  // A separate xcb connection on the default display, so its grabs compete with this process's
  // grabs as another program's would; root_ is the first screen's root window.
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(connection_); }
  // Whether the server granted the grab.
  bool grab(KeySym keysym, unsigned modifiers) {
    const KeyCode code = XKeysymToKeycode(gdk_xdisplay(), keysym);
    // The keycode comes from GDK's connection, which is on the same server, so the mapping
    // matches. The checked request waits for the server's answer, and an error means another
    // client already holds that key with those modifiers.
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Only whether the pointer was null is used after the free.
    free(error);
    return error == nullptr;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
};

// Key presses as the keyboard would send them, through the server's test extension.
class Keyboard {
 public:
  // A connection of its own; send syncs it, so each fake event has reached the server by the time
  // down or up returns.
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  ~Keyboard() { XCloseDisplay(display_); }
  void down(KeySym keysym) { send(keysym, True); }
  void up(KeySym keysym) { send(keysym, False); }
  void tap(KeySym keysym) {
    down(keysym);
    up(keysym);
  }
  // Whether the server's current lock state holds `mask`.
  bool locked(unsigned mask) {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    // Every bit of mask must be locked; a mask of 0 is always reported as locked.
    return (state.locked_mods & mask) == mask;
  }

 private:
  void send(KeySym keysym, Bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, CurrentTime);
    XSync(display_, False);
  }
  Display* display_;
};

class X11Hotkeys : public LiveProgram {
 protected:
  // Each test gets a fresh backend from open(). Its listener records each report as the
  // combination text plus " pressed" or " released", with the event time alongside, so tests
  // compare reports and times after turning the loop.
  void SetUp() override {
    // Ahead of the backend's filter, which keeps the keys it takes from the ones after it.
    gdk_window_add_filter(gdk_get_default_root_window(), count_presses, &raw_presses);
    auto opened = X11HotkeyBackend::open();
    ASSERT_TRUE(opened.is_ok()) << opened.message();
    backend = std::move(opened.value());
    backend->set_listener(
        [this](const KeyCombination& combination, HotkeyState state, InputTime when) {
          reports.push_back(combination.text +
                            (state == HotkeyState::Pressed ? " pressed" : " released"));
          times.push_back(when.value);
        });
  }
  void TearDown() override {
    gdk_window_remove_filter(gdk_get_default_root_window(), count_presses, &raw_presses);
    // Runs connect_application on the shared app_ again after each test; the backend itself goes
    // with the fixture, after this.
    connect_application(*app_);
  }

  // Counts every KeyPress seen at the root window, server autorepeats included, and passes each
  // event on unchanged.
  static GdkFilterReturn count_presses(GdkXEvent* xevent, GdkEvent*, gpointer count) {
    if (static_cast<XEvent*>(xevent)->type == KeyPress) ++*static_cast<int*>(count);
    return GDK_FILTER_CONTINUE;
  }

  // Holds Ctrl+Shift+`key` down past the server's repeat delay, then lets go of the key before
  // the modifiers.
  void press_held(KeySym key) {
    keyboard.down(XK_Control_L);
    keyboard.down(XK_Shift_L);
    keyboard.down(key);
    // A predicate that never holds makes this a 900 ms wait that still dispatches events, so
    // repeats arrive while the key is down.
    spin_until([] { return false; }, 900ms);
    keyboard.up(key);
    keyboard.up(XK_Shift_L);
    keyboard.up(XK_Control_L);
  }

  int raw_presses = 0;

  std::unique_ptr<X11HotkeyBackend> backend;
  std::vector<std::string> reports;
  std::vector<std::uint32_t> times;
  Keyboard keyboard;
};

TEST_F(X11Hotkeys, AGrabHeldByAnotherClientIsRefusedAndOursAreLetGo) {
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  ASSERT_NE(modifiers.num_lock, 0u) << "the server maps NumLock to a modifier";
  const unsigned ctrl_shift = ControlMask | ShiftMask;
  OtherClient other;
  // Only the NumLock variant: the grabs without it and with CapsLock come before it.
  ASSERT_TRUE(other.grab(XK_b, ctrl_shift | modifiers.num_lock));

  // Registering Ctrl+Shift+B needs every lock variant, and the NumLock one is already taken, so
  // the whole registration must fail.
  const auto refused = backend->grab(keys("Ctrl+Shift+B"));
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.message(), "HotKey already registered: Ctrl+Shift+B");
  // These succeed only if the variants grabbed before the refused one were ungrabbed again.
  EXPECT_TRUE(other.grab(XK_b, ctrl_shift)) << "our grab without locks was let go";
  EXPECT_TRUE(other.grab(XK_b, ctrl_shift | LockMask)) << "our CapsLock grab was let go";
}

TEST_F(X11Hotkeys, OurGrabsKeepAnotherClientFromEveryVariant) {
  ASSERT_TRUE(backend->grab(keys("Ctrl+Shift+B")).is_ok());
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  OtherClient other;
  // Each lock combination the backend grabs for must be refused to the other client while ours are
  // held.
  for (const unsigned lock : modifiers.lock_variants()) {
    EXPECT_FALSE(other.grab(XK_b, ControlMask | ShiftMask | lock)) << "locks " << lock;
  }
  // Destroying the backend must ungrab; afterwards the plain combination is free for the other
  // client.
  backend.reset();
  EXPECT_TRUE(other.grab(XK_b, ControlMask | ShiftMask)) << "all let go when the backend goes";
}

TEST_F(X11Hotkeys, AHeldCombinationIsPressedOnceThenReleasedWhateverTheLocks) {
  ASSERT_TRUE(backend->grab(keys("Ctrl+Shift+Space")).is_ok());
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  const struct {
    const char* name;
    std::vector<KeySym> locks;
    unsigned mask;
  } cases[] = {
      {"no lock", {}, 0},
      {"CapsLock", {XK_Caps_Lock}, LockMask},
      {"NumLock", {XK_Num_Lock}, modifiers.num_lock},
      {"CapsLock and NumLock", {XK_Caps_Lock, XK_Num_Lock}, LockMask | modifiers.num_lock},
  };
  for (const auto& c : cases) {
    // Tapping a lock key toggles it on; the case then waits until the server reports the whole
    // mask locked.
    for (const KeySym lock : c.locks) keyboard.tap(lock);
    ASSERT_TRUE(spin_until([&] { return keyboard.locked(c.mask); }, 2s)) << c.name;
    reports.clear();
    times.clear();
    raw_presses = 0;
    // Server time taken before the press, so the first reported time can be checked as coming from
    // the key event and not an earlier clock.
    const std::uint32_t before = gdk_x11_get_server_time(gdk("main"));
    press_held(XK_space);
    spin_until([&] { return reports.size() >= 2; }, 2s);
    // After both reports arrive, a further 100 ms lets any extra report caused by the repeats show
    // up in the comparison below.
    spin_until([] { return false; }, 100ms);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"Ctrl+Shift+Space pressed", "Ctrl+Shift+Space released"}))
        << c.name;
    // Repeats did reach the root window, yet reports holds only one press and one release, so the
    // backend folds autorepeats away.
    EXPECT_GT(raw_presses, 2) << c.name << ": the server repeated the held key";
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0], before) << "the press carries its key event's time";
    EXPECT_GE(times[1], times[0]);
    // Tapping the lock keys again switches them off so the next case starts unlocked; with mask 0
    // there is nothing to wait for.
    for (const KeySym lock : c.locks) keyboard.tap(lock);
    ASSERT_TRUE(spin_until([&] { return !keyboard.locked(c.mask) || c.mask == 0; }, 2s));
  }
}

// Ctrl+Space lacks Shift, and Ctrl+Shift+B is a different key; neither may reach the listener.
TEST_F(X11Hotkeys, OtherKeysAndOtherModifiersAreNotOurs) {
  ASSERT_TRUE(backend->grab(keys("Ctrl+Shift+Space")).is_ok());
  keyboard.down(XK_Control_L);
  keyboard.tap(XK_space);
  keyboard.up(XK_Control_L);
  keyboard.down(XK_Control_L);
  keyboard.down(XK_Shift_L);
  keyboard.tap(XK_b);
  keyboard.up(XK_Shift_L);
  keyboard.up(XK_Control_L);
  spin_until([] { return false; }, 200ms);
  // The streamed message is only evaluated when the expectation fails, that is when reports is
  // non-empty, so front() has an element.
  EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
}  // namespace quillet::x11test
