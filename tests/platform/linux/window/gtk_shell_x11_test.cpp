// The GTK/WebKit shell against a real X server and window manager.
#include "platform/linux/x11_fixture.h"

namespace quillet::x11test {
namespace {

// The fixture adds nothing of its own; the tests use LiveProgram's helpers, such as view, window,
// reply_of and run_in_page, on the windows labelled main and entry.
class GtkShellX11 : public LiveProgram {};

TEST_F(GtkShellX11, ACallMakesTheRoundTrip) {
  for (const char* label : {"main", "entry"}) {
    // window.label is answered with the calling view's own label, which shows that each reply went
    // back to the view that made the call.
    const auto reply = reply_of(view(label), "window.label", "{}");
    EXPECT_EQ(reply.value("ok", false), true) << reply;
    EXPECT_EQ(reply.value("value", ""), label);
  }
  // A command the page may not call is refused with an error that names it, and it is not run.
  const auto refused = reply_of(view("main"), "window.set_always_on_top", "{\"value\": true}");
  EXPECT_EQ(refused.value("ok", true), false);
  EXPECT_EQ(refused.value("error", ""), "not allowed: window.set_always_on_top");
}

TEST_F(GtkShellX11, TheHostsAnswerReachesThePageWhole) {
  nlohmann::json rows = nlohmann::json::array();
  // Ten thousand rows make a reply large enough to show that a long answer arrives whole.
  for (int i = 0; i < 10000; ++i)
    rows.push_back({{"id", i}, {"content", "第" + std::to_string(i)}});
  const struct {
    const char* name;
    std::string answer;
    nlohmann::json reply;
  } cases[] = {
      {"values of every kind",
       R"({"a":[1,2.5,"中 \"q\"",null,true,{}],"b":-0.25})",
       {{"ok", true},
        {"value",
         {{"a", {1, 2.5, "中 \"q\"", nullptr, true, nlohmann::json::object()}}, {"b", -0.25}}}}},
      {"a bare string", R"("text")", {{"ok", true}, {"value", "text"}}},
      {"null", "null", {{"ok", true}, {"value", nullptr}}},
      {"a long list", rows.dump(), {{"ok", true}, {"value", rows}}},
      {"malformed", "{oops", {{"ok", false}, {"error", "the host sent malformed JSON"}}},
  };
  // Each case installs a handler that resolves the page's call with its raw answer text, then
  // compares the reply as the page received it.
  for (const auto& c : cases) {
    shell_->set_page_call_handler(
        [&c](Window&, const std::string&, PageReply reply) { reply.resolve(c.answer); });
    auto reply = reply_of(view("main"), "window.label", "{}");
    // The envelope's marker field and id differ from call to call, so they are removed before the
    // comparison.
    reply.erase("quillet");
    reply.erase("id");
    EXPECT_EQ(reply, c.reply) << c.name;
  }
  // Connects the application again, because the handler set above replaced its page-call handler.
  connect_application(*app_);
}

TEST_F(GtkShellX11, ThePagesOwnWorldHasNoDirectLineToTheHost) {
  // The page's script world sees no WebKit message handler for the host, so it cannot post to the
  // host that way.
  EXPECT_EQ(run_in_page(view("main"),
                        "return String(typeof (window.webkit && window.webkit.messageHandlers &&"
                        " window.webkit.messageHandlers.quillet));"),
            "undefined");
}

TEST_F(GtkShellX11, AFrameCannotReachTheHost) {
  // Same origin, even, and running: a frame's messages are not the page's own. The page's own
  // call, made once the frame's call has gone by, is answered after the frame's would have been.
  const std::string result = run_in_page(view("main"), R"js(
    return await new Promise((resolve) => {
      let replied = false;
      const frame = document.createElement('iframe');
      const end = (text) => { frame.remove(); resolve(text); };
      addEventListener('message', (e) => {
        if (e.data === 'frame-ran')
          postMessage({ quillet: 'call', id: 4243, cmd: 'window.label', args: {} }, location.origin);
        if (e.data && e.data.quillet === 'reply' && e.data.id === 4242) replied = true;
        if (e.data && e.data.quillet === 'reply' && e.data.id === 4243)
          end(replied ? 'replied' : 'no reply');
      });
      document.body.appendChild(frame);
      frame.contentWindow.eval(
          "parent.postMessage({quillet: 'call', id: 4242, cmd: 'window.hide', args: {}}, '*');" +
          "parent.postMessage('frame-ran', '*');");
      setTimeout(() => end('the frame never ran, or the page had no answer'), 20000);
    });)js");
  // "no reply" means the frame's call 4242 was never answered, although the page's own 4243,
  // posted after it, was; the frame's call was dropped, not just slow.
  EXPECT_EQ(result, "no reply");
  // The frame asked for window.hide, so the main window staying visible shows that the command
  // never ran.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window("main").gtk_window())));
}

// Counts the navigation decisions a view is asked for, from before its own handlers decide.
class PolicyAsks {
 public:
  // The hook fires for every WebKitWebView's decide-policy, so on_emission filters by instance; it
  // is removed in the destructor.
  explicit PolicyAsks(WebKitWebView* view)
      : view_(view),
        signal_(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW)),
        hook_(g_signal_add_emission_hook(signal_, 0, on_emission, this, nullptr)) {}
  ~PolicyAsks() { g_signal_remove_emission_hook(signal_, hook_); }
  PolicyAsks(const PolicyAsks&) = delete;
  PolicyAsks& operator=(const PolicyAsks&) = delete;

  int count = 0;

 private:
  static gboolean on_emission(GSignalInvocationHint*, guint, const GValue* values, gpointer self) {
    auto* asks = static_cast<PolicyAsks*>(self);
    // values[0] holds the emitting instance; only asks from view_ are counted.
    if (g_value_get_object(&values[0]) == asks->view_) ++asks->count;
    // Returning TRUE keeps the hook installed for later emissions.
    return TRUE;
  }
  WebKitWebView* view_;
  guint signal_;
  gulong hook_;
};

TEST_F(GtkShellX11, NavigationAwayFromThePageIsRefused) {
  PolicyAsks asks(view("entry"));
  for (const char* target :
       {"data:text/html,<p>elsewhere</p>", "quillet://other/index.html", "about:blank"}) {
    // Taken before each target, so the spin below waits for this navigation's own ask.
    const int before = asks.count;
    run_in_page(view("entry"), std::string("location.href = '") + target + "'; return 'asked';");
    // Decided as soon as asked; a navigation let go on would have begun before the page answers
    // what comes after the decision.
    ASSERT_TRUE(spin_until([&] { return asks.count > before; }, kHang)) << target;
    run_in_page(view("entry"), "return 'after';");
    // Still on the page it was loaded with, for each of the three targets.
    EXPECT_STREQ(webkit_web_view_get_uri(view("entry")), "quillet://localhost/index.html")
        << target;
  }
  const auto toplevels = [] {
    GList* list = gtk_window_list_toplevels();
    const guint count = g_list_length(list);
    g_list_free(list);
    return count;
  };
  // Counted before the open, so a window created for it would raise the count.
  const guint before = toplevels();
  // The page waits while the host decides on a new window: decided once the script returns.
  run_in_page(view("entry"), "window.open('quillet://localhost/index.html'); return 'asked';");
  run_in_page(view("entry"), "return 'after';");
  EXPECT_EQ(toplevels(), before) << "no new window";
}

TEST_F(GtkShellX11, AnEventEmittedInOneWindowReachesTheOther) {
  run_in_page(view("main"), R"js(
    window.__got = null;
    addEventListener('message', (e) => {
      if (e.source === window && e.data && e.data.quillet === 'event' && e.data.event === 'ping')
        window.__got = e.data.payload;
    });
    return 'listening';)js");
  // Sent from the entry window to a listener in the main window, so the event has to cross between
  // the two views.
  const auto sent =
      reply_of(view("entry"), "event.emit", R"({event: 'ping', payload: {n: 1, t: '中'}})");
  EXPECT_EQ(sent.value("ok", false), true) << sent;
  std::string got;
  // The spin's result is not checked; if the event never arrives, got stays "null" and the
  // comparison below fails.
  spin_until(
      [&] {
        got = run_in_page(view("main"), "return JSON.stringify(window.__got);");
        return got != "null";
      },
      kHang);
  EXPECT_EQ(got, R"({"n":1,"t":"中"})");
}

TEST_F(GtkShellX11, AfterTheRendererDiesBothPagesComeBack) {
  webkit_web_view_terminate_web_process(view("main"));
  // Waiting first to see main marked not ready makes the next wait cover the reload, not the state
  // before the crash.
  ASSERT_TRUE(spin_until([] { return !app_->events.is_ready("main"); }, kHang));
  EXPECT_TRUE(spin_until(
      [] { return app_->events.is_ready("main") && app_->events.is_ready("entry"); }, kHang));
  // Calls answered with each view's label show that the bridge works again in both restarted
  // pages.
  for (const char* label : {"main", "entry"}) {
    const auto reply = reply_of(view(label), "window.label", "{}");
    EXPECT_EQ(reply.value("value", ""), label) << reply;
  }
}

// Not a test: `make bench` runs it for the round-trip figure.
TEST_F(GtkShellX11, DISABLED_RoundTripOfANoOpCall) {
  const std::string result = run_in_page(view("main"), R"js(
    const call = (id) => new Promise((resolve) => {
      const onMessage = (e) => {
        if (e.source === window && e.data && e.data.quillet === 'reply' && e.data.id === id) {
          removeEventListener('message', onMessage);
          resolve();
        }
      };
      addEventListener('message', onMessage);
      postMessage({ quillet: 'call', id, cmd: 'window.label', args: {} }, location.origin);
    });
    const times = [];
    const first = performance.now();
    for (let i = 0; i < 1000; ++i) {
      const start = performance.now();
      await call(1e6 + i);
      times.push(performance.now() - start);
    }
    const mean = (performance.now() - first) / 1000;
    times.sort((a, b) => a - b);
    // The page's clock ticks in whole milliseconds, so the mean of the run says more.
    return JSON.stringify({ median: times[500], p90: times[900], max: times[999], mean });)js");
  // Prints the median, 90th percentile, maximum and mean in milliseconds, with no assertion on
  // them.
  std::printf("round trip of a no-op call over 1000 calls (ms): %s\n", result.c_str());
}

TEST_F(GtkShellX11, QuickEntryShownIsAboveOthersWithoutTaskbarEntryAndNotResizable) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  ASSERT_TRUE(spin_until([&] { return gdk_window_is_viewable(gdk("entry")); }, kHang));
  // The above state is polled because the window manager sets it on its own time after the window
  // is mapped.
  ASSERT_TRUE(spin_until(
      [&] { return contains(atom_list(gdk("entry"), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); },
      kHang));
  const auto state = atom_list(gdk("entry"), "_NET_WM_STATE");
  EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
  const auto actions = atom_list(gdk("entry"), "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_RESIZE"));
  // The quick entry's fixed size in pixels, which the paint test below also relies on.
  EXPECT_EQ(gdk_window_get_width(gdk("entry")), 340);
  EXPECT_EQ(gdk_window_get_height(gdk("entry")), 68);
}

TEST_F(GtkShellX11, QuickEntryPagePaintsItsBarInThePageColours) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  // The bar (panel white) is drawn by the script; its rounded corners show the style sheet's
  // page background.
  std::map<unsigned, int> seen;
  const bool painted = spin_until(
      [&] {
        seen = colours(gdk("entry"));
        // More than half of the 340 by 68 window, that is over 11560 pixels, must be white, and at
        // least one pixel must show the page background.
        return seen[0xffffff] > 340 * 68 / 2 && seen[0xf5f6f8] > 0;
      },
      kHang);
  EXPECT_TRUE(painted) << "white " << seen[0xffffff] << ", page background " << seen[0xf5f6f8];
}

TEST_F(GtkShellX11, HideUnmapsAndShowBringsBackTheSameWindow) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  // Hidden only once really shown: a window manager still busy with the map request would map
  // the window again after the hide.
  ASSERT_TRUE(spin_until([&] { return mapped_on_server(gdk("entry")); }, kHang));
  // Kept to check that show reuses the same Window object rather than making a new one.
  const Window* before = shell_->find_window("entry");
  ASSERT_TRUE(entry.hide().is_ok());
  // is_visible turns false as soon as hide returns, before the server has unmapped the window.
  EXPECT_FALSE(entry.is_visible().value());
  ASSERT_TRUE(spin_until([&] { return !mapped_on_server(gdk("entry")); }, kHang));
  ASSERT_TRUE(entry.show().is_ok());
  EXPECT_TRUE(entry.is_visible().value());
  EXPECT_EQ(shell_->find_window("entry"), before);
}

TEST_F(GtkShellX11, CloseRequestIsCancelledAndReported) {
  std::vector<std::pair<std::string, WindowEvent>> events;
  shell_->set_window_event_handler(
      [&](Window& w, WindowEvent e) { events.emplace_back(w.label(), e); });
  // GTK makes a GDK_DELETE event from a window manager's close request; this one is sent through
  // GTK's own dispatch.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  // gdk_event_free releases the event's window, so the event is given a reference of its own.
  close->any.window = GDK_WINDOW(g_object_ref(gdk("main")));
  gtk_main_do_event(close);
  gdk_event_free(close);
  // Connects the application again, after the window-event handler above replaced its own.
  connect_application(*app_);
  // Exactly one event: the close was reported once, as CloseRequested.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "main");
  EXPECT_EQ(events[0].second, WindowEvent::CloseRequested);
  EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(window("main").gtk_window())))
      << "the window must not be destroyed";
}

}  // namespace
}  // namespace quillet::x11test
