// Hotkeys as key grabs on a real X server: refusals, presses, held keys and the lock keys.
#include "platform/linux/x11_fixture.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "hotkeys/hotkey_parser.h"
#include "hotkeys/hotkey_service.h"
#include "platform/linux/hotkeys/x11_hotkey_backend.h"
#include "platform/linux/xtest_keyboard.h"

namespace quillet::x11test {
namespace {

using namespace std::chrono_literals;

// Builds the combination through parse_hotkey, so the tests grab what a user's setting would; a
// failed parse is reported with the parser's own message.
KeyCombination keys(const char* text) {
  auto parsed = parse_hotkey(text);
  EXPECT_TRUE(parsed.is_ok()) << parsed.message();
  return parsed.value();
}

// The Xlib connection under GDK's default display, used here for keysym lookups, modifier maps and
// focus queries.
Display* gdk_xdisplay() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Another X client: a program of its own on the same server.
class OtherClient {
 public:
  // xcb_connect with null arguments reads the display from DISPLAY, so this client reaches the
  // same server; the first screen's root is where its grabs go.
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(connection_); }
  // Whether the server granted the grab.
  bool grab(KeySym keysym, unsigned modifiers) {
    // The keycode is looked up on GDK's connection; both connections talk to one server and share
    // its keyboard map.
    const KeyCode code = XKeysymToKeycode(gdk_xdisplay(), keysym);
    // The checked request waits for the server's answer: a grab on a key and modifiers another
    // client already holds comes back as an error, so no error means the grab is now this
    // client's.
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    free(error);
    return error == nullptr;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
};

// Whether the server has taken `keysym` as down: a frozen keyboard queues its keys unprocessed.
bool seen_down(KeySym keysym) {
  // A connection of its own each call, so the answer is the server's current keymap and not
  // anything queued on GDK's connection.
  Display* display = XOpenDisplay(nullptr);
  // XQueryKeymap fills 32 bytes, one bit per keycode from 0 to 255.
  char keys[32] = {};
  XQueryKeymap(display, keys);
  const KeyCode code = XKeysymToKeycode(display, keysym);
  XCloseDisplay(display);
  // For keycode 50 the bit is in byte 6 (50 / 8), position 2 (50 % 8).
  return (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Whether no client holds the keyboard: another one could take it.
bool keyboard_free() {
  // The probe takes the keyboard on a fresh connection; closing that connection ends its grab, so
  // the probe leaves nothing held.
  Display* display = XOpenDisplay(nullptr);
  // Only GrabSuccess counts; another client's active grab or a frozen keyboard gives a different
  // status and the probe reports the keyboard as taken.
  const bool free = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                  GrabModeAsync, CurrentTime) == GrabSuccess;
  XCloseDisplay(display);
  return free;
}

// Fixture with a live backend, a recorder listener and a synthetic keyboard; raw_presses counts
// every KeyPress reaching the root window, repeats included.
class X11Hotkeys : public LiveProgram {
 protected:
  void SetUp() override {
    // Ahead of the backend's filter, which keeps the keys it takes from the ones after it.
    gdk_window_add_filter(gdk_get_default_root_window(), count_presses, &raw_presses);
    // A fatal failure here skips the test body, so no test runs without a backend.
    auto opened = X11HotkeyBackend::open();
    ASSERT_TRUE(opened.is_ok()) << opened.message();
    backend = std::move(opened.value());
    backend->set_listener(recorder());
  }
  void TearDown() override {
    gdk_window_remove_filter(gdk_get_default_root_window(), count_presses, &raw_presses);
    connect_application(*app_);
  }

  // Writes each report into `reports` and its time into `times`.
  HotkeyHandler recorder() {
    // Each report is the combination's text plus " pressed" or " released", e.g. "Ctrl+Shift+Space
    // pressed"; times is appended in step, so reports[i] and times[i] belong together.
    return [this](const KeyCombination& combination, HotkeyState state, InputTime when) {
      reports.push_back(combination.text +
                        (state == HotkeyState::Pressed ? " pressed" : " released"));
      times.push_back(when.value);
    };
  }

  // Returns GDK_FILTER_CONTINUE for every event, so counting never keeps a key from the filters
  // and handlers after it.
  static GdkFilterReturn count_presses(GdkXEvent* xevent, GdkEvent*, gpointer count) {
    if (static_cast<XEvent*>(xevent)->type == KeyPress) ++*static_cast<int*>(count);
    return GDK_FILTER_CONTINUE;
  }

  // Holds Ctrl+Shift+`key` down until the server has repeated it, then lets go of the key
  // before the modifiers.
  void press_held(KeySym key) {
    // The modifiers go down first so the key's press carries ControlMask and ShiftMask in its
    // state.
    keyboard.down(XK_Control_L);
    keyboard.down(XK_Shift_L);
    // Counted from just before the key's own press: more than two presses after it means the first
    // press plus at least two server repeats.
    const int before = raw_presses;
    keyboard.down(key);
    EXPECT_TRUE(spin_until([&] { return raw_presses > before + 2; }, kHang))
        << "the server repeats a held key";
    keyboard.up(key);
    keyboard.up(XK_Shift_L);
    keyboard.up(XK_Control_L);
  }

  // Written by count_presses through the pointer given in SetUp; tests reset it before comparing.
  int raw_presses = 0;

  std::unique_ptr<X11HotkeyBackend> backend;
  std::vector<std::string> reports;
  // One entry per report, in the same order as reports.
  std::vector<std::uint32_t> times;
  Keyboard keyboard;
};

// The other client holds only the NumLock variant, so the backend gets its earlier variants and
// fails on that one; the later grabs show the earlier ones were given back, leaving no
// half-registered hotkey.
TEST_F(X11Hotkeys, AGrabHeldByAnotherClientIsRefusedAndOursAreLetGo) {
  // The server's own map decides which ModN bit is NumLock; without such a bit there would be no
  // variant for the other client to take.
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  ASSERT_NE(modifiers.num_lock, 0u) << "the server maps NumLock to a modifier";
  const unsigned ctrl_shift = ControlMask | ShiftMask;
  OtherClient other;
  // Only the NumLock variant: the grabs without it and with CapsLock come before it.
  ASSERT_TRUE(other.grab(XK_b, ctrl_shift | modifiers.num_lock));

  const auto refused = backend->grab(keys("Ctrl+Shift+B"));
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.message(), "HotKey already registered: Ctrl+Shift+B");
  // X refuses a grab another client holds, so success here proves the backend no longer holds this
  // variant.
  EXPECT_TRUE(other.grab(XK_b, ctrl_shift)) << "our grab without locks was let go";
  EXPECT_TRUE(other.grab(XK_b, ctrl_shift | LockMask)) << "our CapsLock grab was let go";
}

// Every lock variant must be held, or a press made with CapsLock or NumLock on could go to another
// client.
TEST_F(X11Hotkeys, OurGrabsKeepAnotherClientFromEveryVariant) {
  ASSERT_TRUE(backend->grab(keys("Ctrl+Shift+B")).is_ok());
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  OtherClient other;
  for (const unsigned lock : modifiers.lock_variants()) {
    EXPECT_FALSE(other.grab(XK_b, ControlMask | ShiftMask | lock)) << "locks " << lock;
  }
  // Destroying the backend must give back its grabs; only then can the other client take the plain
  // combination.
  backend.reset();
  EXPECT_TRUE(other.grab(XK_b, ControlMask | ShiftMask)) << "all let go when the backend goes";
}

TEST_F(X11Hotkeys, AHeldCombinationReachesTheServiceOnceThenItsReleaseWhateverTheLocks) {
  // The hotkey is registered through the service on this backend; however many repeats the server
  // sends, one press and one release must come out.
  HotkeyService service(*backend);
  ASSERT_TRUE(service.register_hotkey("Ctrl+Shift+Space", recorder()).is_ok());
  const auto modifiers = X11HotkeyModifiers::read(gdk_xdisplay());
  // Each case taps its locks on, waits until the keyboard shows the mask, presses, then taps the
  // same locks again so the next case starts with them off.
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
    for (const KeySym lock : c.locks) keyboard.tap(lock);
    ASSERT_TRUE(spin_until([&] { return keyboard.locked(c.mask); }, kHang)) << c.name;
    reports.clear();
    times.clear();
    raw_presses = 0;
    // Server time taken just before the press, as a lower bound for the reported times.
    const std::uint32_t before = gdk_x11_get_server_time(gdk("main"));
    press_held(XK_space);
    // Not asserted: the check on reports below gives the clearer failure when fewer than two
    // arrive.
    spin_until([&] { return reports.size() >= 2; }, kHang);
    // Handles what is still queued, so an extra press or release sent late would show up in
    // reports.
    ASSERT_TRUE(handle_sent_events());
    EXPECT_EQ(reports,
              (std::vector<std::string>{"Ctrl+Shift+Space pressed", "Ctrl+Shift+Space released"}))
        << c.name;
    EXPECT_GT(raw_presses, 2) << c.name << ": the server repeated the held key";
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0], before) << "the press carries its key event's time";
    EXPECT_GE(times[1], times[0]);
    for (const KeySym lock : c.locks) keyboard.tap(lock);
    // A case with no locks has mask 0 and nothing to undo, so it passes at once.
    ASSERT_TRUE(spin_until([&] { return !keyboard.locked(c.mask) || c.mask == 0; }, kHang));
  }
}

// A subset of the modifiers with the right key (Ctrl+Space) and the right modifiers with another
// key (Ctrl+Shift+B) must both go unreported.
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
  ASSERT_TRUE(handle_sent_events());
  // The stream is evaluated only when the check fails, so front() is read only when reports has
  // something.
  EXPECT_TRUE(reports.empty()) << reports.front();
}

// Three ways a press can end, each on a fresh backend; in each one the server must still take a
// new key afterwards, which a keyboard left frozen by the grab would not allow.
TEST_F(X11Hotkeys, TheKeyboardMovesOnAfterTheHotkeyWhateverItsListenerDid) {
  const struct {
    const char* name;
    std::function<void()> listener;
    bool backend_gone_before_the_press_is_read;
  } cases[] = {
      {"listener returns", [] {}, false},
      {"listener throws", [] { throw std::runtime_error("listener failed"); }, false},
      {"backend gone", [] {}, true},
  };
  for (const auto& c : cases) {
    // A fresh backend per case, so a throwing listener or a destroyed backend leaves nothing
    // behind for the next case.
    auto opened = X11HotkeyBackend::open();
    ASSERT_TRUE(opened.is_ok()) << opened.message();
    backend = std::move(opened.value());
    int pressed = 0;
    backend->set_listener([&](const KeyCombination&, HotkeyState state, InputTime) {
      if (state == HotkeyState::Pressed) ++pressed;
      // Runs after the count, so a throwing listener has already counted its press.
      c.listener();
    });
    ASSERT_TRUE(backend->grab(keys("Ctrl+Shift+Space")).is_ok()) << c.name;
    keyboard.down(XK_Control_L);
    keyboard.down(XK_Shift_L);
    keyboard.tap(XK_space);
    keyboard.up(XK_Shift_L);
    keyboard.up(XK_Control_L);
    // Destroyed after the keys are sent but before handle_sent_events reads them, so its queued
    // events find no backend and pressed stays 0.
    if (c.backend_gone_before_the_press_is_read) backend.reset();
    ASSERT_TRUE(handle_sent_events()) << c.name;
    EXPECT_EQ(pressed, c.backend_gone_before_the_press_is_read ? 0 : 1) << c.name;
    keyboard.down(XK_Shift_R);
    // seen_down asks on its own connection; a frozen keyboard would hold this Shift press in the
    // server's queue and report the key as up.
    EXPECT_TRUE(seen_down(XK_Shift_R)) << c.name << ": the keyboard is not left frozen";
    keyboard.up(XK_Shift_R);
    // Waited on so the next case starts with Shift_R up.
    ASSERT_TRUE(spin_until([] { return !seen_down(XK_Shift_R); }, kHang)) << c.name;
    backend.reset();
  }
}

// The program's two hotkeys on its real windows, keys held down while the window manager moves
// the focus, as a person's fingers do.
class HotkeyFocus : public X11Hotkeys {
 protected:
  // Starts each test from a known state: the entry hidden, main shown and focused on the server,
  // the keyboard free, then both hotkeys bound to the program's actions.
  void SetUp() override {
    X11Hotkeys::SetUp();
    ASSERT_TRUE(window("entry").hide().is_ok());
    ASSERT_TRUE(window("main").show().is_ok());
    // The request carries the current server time, which the window manager can weigh against the
    // last user input when deciding whether to give the focus.
    gtk_window_present_with_time(window("main").gtk_window(), gdk_x11_get_server_time(gdk("main")));
    ASSERT_TRUE(spin_until([] { return x_focus_in("main"); }, kHang));
    // The focus events that brought the focus there are handled before the handlers change, and
    // the keyboard held for an earlier test's window is let go.
    ASSERT_TRUE(handle_sent_events());
    // Polled until the probe's own grab succeeds.
    ASSERT_TRUE(spin_until(keyboard_free, kHang));
    // Created after the focus has settled and the keyboard is free; declared in the derived
    // fixture, it is destroyed before the base's backend it refers to.
    service = std::make_unique<HotkeyService>(*backend);
    ASSERT_TRUE(service
                    ->register_hotkey("Ctrl+Shift+Space", on_press([](InputTime when) {
                                        app_->actions.show_quick_entry(when);
                                      }))
                    .is_ok());
    ASSERT_TRUE(service
                    ->register_hotkey("Ctrl+Shift+B", on_press([](InputTime when) {
                                        app_->actions.toggle_board(when);
                                      }))
                    .is_ok());
    // Records focus changes in order, then passes every event to window_rules so the windows
    // behave as they do in the program.
    app_->shell.set_window_event_handler([this](Window& w, WindowEvent e) {
      if (e == WindowEvent::FocusGained || e == WindowEvent::FocusLost)
        focus_events.push_back(w.label() + (e == WindowEvent::FocusGained ? " gained" : " lost"));
      app_->window_rules.handle(w, e);
    });
  }

  // Whether the X server's input focus lies in the window (GDK gives the focus to a child).
  static bool x_focus_in(const char* label) {
    ::Window focus = 0, root = 0, parent = 0, *children = nullptr;
    int revert = 0;
    unsigned count = 0;
    // The window manager may destroy the window that had the focus while this walks up from it.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    // The focus may be a child of the toplevel, so the loop climbs parents until it meets the
    // toplevel, the root, or a failed query.
    XGetInputFocus(gdk_xdisplay(), &focus, &revert);
    const ::Window toplevel = GDK_WINDOW_XID(gdk(label));
    // Zero is None; neither None nor PointerRoot lies inside any window.
    while (focus != 0 && focus != PointerRoot && focus != toplevel) {
      // A failed query, e.g. on a window already destroyed, ends the walk with the answer false.
      if (!XQueryTree(gdk_xdisplay(), focus, &root, &parent, &children, &count)) break;
      if (children != nullptr) XFree(children);
      // A child of the root reached without meeting the toplevel means the focus is in another
      // top-level window.
      if (parent == root) break;
      focus = parent;
    }
    // Errors raised during the walk are dropped rather than reported.
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return focus == toplevel;
  }

  // Ctrl+Shift+`key` down until the focus is in `label`, then up.
  void hold_until_focus_in(KeySym key, const char* label) {
    keyboard.down(XK_Control_L);
    keyboard.down(XK_Shift_L);
    keyboard.down(key);
    // The keys stay down until the focus has moved, so the move happens while the hotkey's grab is
    // still active.
    EXPECT_TRUE(spin_until([&] { return x_focus_in(label); }, kHang)) << label;
    keyboard.up(key);
    keyboard.up(XK_Shift_L);
    keyboard.up(XK_Control_L);
    EXPECT_TRUE(handle_sent_events());
  }

  std::unique_ptr<HotkeyService> service;
  std::vector<std::string> focus_events;
};

// The letters a window of the program is given, kept from its page.
class LettersInto {
 public:
  // key-press-event runs its class handler last, so this handler sees each key before the window's
  // own key handling.
  explicit LettersInto(GtkWindow* window) : window_(window) {
    handler_ = g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), &letters);
  }
  // Disconnected on destruction so the handler never writes to letters after this object is gone;
  // copying is deleted for the same reason.
  ~LettersInto() { g_signal_handler_disconnect(window_, handler_); }
  LettersInto(const LettersInto&) = delete;
  LettersInto& operator=(const LettersInto&) = delete;
  std::string letters;

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer letters) {
    // Only the keyvals a to z are kept and stopped; other keys, such as Shift or Control, return
    // FALSE and carry on to the window.
    if (key->keyval < GDK_KEY_a || key->keyval > GDK_KEY_z) return FALSE;
    *static_cast<std::string*>(letters) += static_cast<char>(key->keyval);
    return TRUE;
  }
  GtkWindow* window_;
  gulong handler_ = 0;
};

// The first press moves the focus from main to the entry, a second press changes nothing, and
// Ctrl+Shift+B moves it back to main, after which the entry hides.
TEST_F(HotkeyFocus, TheFocusMovedWhileTheKeysAreDownIsAMoveAndTheGrabIsNone) {
  hold_until_focus_in(XK_space, "entry");
  EXPECT_EQ(focus_events, (std::vector<std::string>{"main lost", "entry gained"}));
  EXPECT_TRUE(mapped_on_server(gdk("entry"))) << "its own hotkey's grab does not hide it";
  EXPECT_TRUE(window("entry").facts().focused);
  EXPECT_FALSE(window("main").facts().focused);

  // Pressing the entry's hotkey while the entry has the focus must give no focus events at all.
  focus_events.clear();
  hold_until_focus_in(XK_space, "entry");
  EXPECT_TRUE(focus_events.empty()) << focus_events.front();
  EXPECT_TRUE(mapped_on_server(gdk("entry"))) << "pressed again, it stays";

  hold_until_focus_in(XK_b, "main");
  EXPECT_EQ(focus_events, (std::vector<std::string>{"entry lost", "main gained"}));
  EXPECT_TRUE(spin_until([] { return !mapped_on_server(gdk("entry")); }, kHang))
      << "the quick entry hides itself once the board has the focus";
  EXPECT_TRUE(window("main").facts().focused);
}

// A loaded machine reads the hotkey late: the keys typed after it are all sent before the loop
// turns, and still belong to the quick entry.
TEST_F(HotkeyFocus, KeysTypedBeforeTheHotkeyIsReadGoToTheQuickEntry) {
  // Two starting points: the board focused, or the entry already shown and focused by an earlier
  // press.
  const struct {
    const char* name;
    bool entry_shown_first;
  } cases[] = {{"from the board", false}, {"the entry already focused", true}};
  for (const auto& c : cases) {
    if (c.entry_shown_first) hold_until_focus_in(XK_space, "entry");
    LettersInto board(window("main").gtk_window()), entry(window("entry").gtk_window());
    keyboard.down(XK_Control_L);
    keyboard.down(XK_Shift_L);
    keyboard.tap(XK_space);
    keyboard.up(XK_Shift_L);
    keyboard.up(XK_Control_L);
    // Typed straight after the hotkey, before the loop turns; every letter must land in the entry,
    // none in the board and none twice.
    for (const KeySym key : {XK_q, XK_u, XK_i, XK_c, XK_k}) keyboard.tap(key);
    EXPECT_TRUE(spin_until([&] { return entry.letters == "quick"; }, kHang))
        << c.name << ": " << entry.letters;
    ASSERT_TRUE(handle_sent_events());
    EXPECT_EQ(entry.letters, "quick") << c.name << ": each key once";
    EXPECT_EQ(board.letters, "") << c.name;
    EXPECT_TRUE(window("entry").facts().focused) << c.name;
    // Brings back the SetUp state for the next case: the entry hidden, main focused and its focus
    // events handled.
    ASSERT_TRUE(window("entry").hide().is_ok());
    gtk_window_present_with_time(window("main").gtk_window(), gdk_x11_get_server_time(gdk("main")));
    ASSERT_TRUE(spin_until([] { return x_focus_in("main"); }, kHang)) << c.name;
    ASSERT_TRUE(handle_sent_events());
  }
}

// Ctrl+Shift+B on a focused board hides it; the next press, held until the focus returns, shows it
// again.
TEST_F(HotkeyFocus, TheBoardKeysHideTheBoardThatHasTheFocus) {
  ASSERT_TRUE(window("main").facts().focused);
  keyboard.down(XK_Control_L);
  keyboard.down(XK_Shift_L);
  keyboard.tap(XK_b);
  keyboard.up(XK_Shift_L);
  keyboard.up(XK_Control_L);
  EXPECT_TRUE(spin_until([] { return !mapped_on_server(gdk("main")); }, kHang));
  hold_until_focus_in(XK_b, "main");
  EXPECT_TRUE(mapped_on_server(gdk("main"))) << "and bring it back";
}

}  // namespace
}  // namespace quillet::x11test
