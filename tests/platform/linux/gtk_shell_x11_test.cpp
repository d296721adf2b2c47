// The GTK/WebKit shell against a real X server and window manager. Needs a display: the end-to-end
// suite runs this program inside its private desktop.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assembly.h"
#include "app/embedded_file.h"
#include "app/page_assets.h"
#include "app/shell_config.h"
#include "platform/linux/gdk_screen.h"
#include "platform/linux/glib_main_thread.h"
#include "platform/linux/gtk_app_window.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/xcb_pointer_probe.h"
#include "platform/linux/xdg_user_dirs.h"

namespace quillet {
namespace {

// Turns the default main context until done returns true or the timeout passes, and returns
// whether done was met. done is checked before each iteration, so a condition that already holds
// returns at once without iterating.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // Blocking iterations answer events at once; the tick bounds each wait so the deadline holds.
  const guint tick = g_timeout_add(
      5, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool met = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      met = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  // The tick is removed on both ways out, so it does not keep waking later loops.
  g_source_remove(tick);
  return met;
}

// Returns the names in an X window property of type ATOM, asking for at most 1024 32-bit units. A
// missing property or a failed read gives an empty list.
std::vector<std::string> atom_list(GdkWindow* window, const char* property) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(display, GDK_WINDOW_XID(window), XInternAtom(display, property, False), 0,
                         1024, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib returns format-32 data as an array of long-sized values, so it is read as Atom and not
    // as 32-bit integers.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name);
      // The names and the data block are allocated by Xlib, so each is freed with XFree once it
      // has been copied.
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Pixel counts by 0xRRGGBB over the window's area as the X server shows it.
std::map<unsigned, int> colours(GdkWindow* window) {
  std::map<unsigned, int> counts;
  // Reads back what the server shows, so only paint that has reached the screen is counted; a
  // failed read returns an empty map.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
  if (shot == nullptr) return counts;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      // Rows may be padded, hence the stride per row and the channel count per pixel, 3 or 4. Only
      // the first three bytes, red, green and blue, are used, so alpha is ignored.
      const guchar* p = pixels + y * stride + x * channels;
      // For example, bytes 0x12, 0x34, 0x56 count toward the key 0x123456.
      ++counts[(unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]];
    }
  }
  g_object_unref(shot);
  return counts;
}

// Runs `body` as an async function in the page's own (main) world and returns its result as text.
std::string run_in_page(WebKitWebView* view, const std::string& body) {
  // Shared with the completion callback through the user data pointer; done tells the wait below
  // when text is final.
  struct Finished {
    bool done = false;
    std::string text;
  } finished;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Finished*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          // A failed script comes back as text in angle brackets rather than as an error, so
          // callers that compare or parse the result see the message.
          out->text = std::string("<script failed: ") + (error ? error->message : "?") + ">";
          g_clear_error(&error);
        } else {
          gchar* text = jsc_value_to_string(value);
          out->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &finished);
  // Returns once the callback has run, or after 30 seconds with the text still empty.
  spin_until([&] { return finished.done; }, std::chrono::seconds(30));
  return finished.text;
}

// The page's own protocol, spoken from a test script: one call, its reply as JSON text.
std::string call_script(const std::string& cmd, const std::string& args_js) {
  // Builds a page script that posts one call tagged with a random id and resolves with the first
  // reply that carries that id and comes from the window itself, or with 'timeout' after 2
  // seconds. cmd and args_js are pasted in as script source, so args_js must be a JavaScript
  // expression, not only JSON.
  return "const id = Math.floor(Math.random() * 1e9);"
         "return await new Promise((resolve) => {"
         "  addEventListener('message', (e) => {"
         "    if (e.source === window && e.data && e.data.quillet === 'reply' && e.data.id === id)"
         "      resolve(JSON.stringify(e.data));"
         "  });"
         "  postMessage({ quillet: 'call', id, cmd: '" +
         cmd + "', args: " + args_js +
         " }, location.origin);"
         "  setTimeout(() => resolve('timeout'), 2000);"
         "});";
}

// The shell and the application live for the whole suite, so whatever one test changes, such as
// which windows are shown or which handlers are set, the tests after it see.
class GtkShellX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These services are static so they outlive this function and last as long as the shell and
    // the application built from them.
    static const PageAssets page(page_files(), shell_config().page);
    auto made = make_gtk_shell(page, icon_files());
    ASSERT_TRUE(made.is_ok()) << made.message();
    // release() leaves the shell owned through this static pointer for the rest of the run.
    shell_ = made.value().release();
    static const XdgUserDirs dirs;
    static const GdkScreenInfo screen;
    static GlibMainThread main_thread;
    static XcbPointerProbes probes;
    app_ = new Application(shell_config(), {*shell_, dirs, screen, main_thread, probes});
    connect_application(*app_);
    for (const auto& spec : shell_config().windows) {
      ASSERT_TRUE(shell_->create_window(spec).is_ok());
    }
    // Pages load asynchronously; tests that talk to a page need both to have announced themselves
    // first.
    ASSERT_TRUE(
        spin_until([] { return app_->events.is_ready("main") && app_->events.is_ready("entry"); },
                   std::chrono::seconds(20)))
        << "both pages announce themselves";
  }

  static WebKitWebView* view(const char* label) { return window(label).web_view(); }
  static GtkAppWindow& window(const char* label) {
    // dynamic_cast to a reference throws std::bad_cast if the window is not a GtkAppWindow. The
    // result of find_window is dereferenced directly, so the label must name a window that was
    // created.
    return dynamic_cast<GtkAppWindow&>(*shell_->find_window(label));
  }
  static GdkWindow* gdk(const char* label) {
    return gtk_widget_get_window(GTK_WIDGET(window(label).gtk_window()));
  }

  static WebViewShell* shell_;
  static Application* app_;
};

WebViewShell* GtkShellX11::shell_ = nullptr;
Application* GtkShellX11::app_ = nullptr;

nlohmann::json reply_of(WebKitWebView* view, const std::string& cmd, const std::string& args) {
  const std::string text = run_in_page(view, call_script(cmd, args));
  // Parsed with exceptions turned off, so a reply that is not JSON, such as 'timeout' or a script
  // failure, is marked discarded and the expectation below prints the raw text.
  auto reply = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(reply.is_discarded()) << text;
  return reply;
}

TEST_F(GtkShellX11, ACallMakesTheRoundTrip) {
  for (const char* label : {"main", "entry"}) {
    const auto reply = reply_of(view(label), "window.label", "{}");
    EXPECT_EQ(reply.value("ok", false), true) << reply;
    EXPECT_EQ(reply.value("value", ""), label);
  }
  // Refused by the program's rules; the refusal comes back as a normal reply with ok false and the
  // command named in the error.
  const auto refused = reply_of(view("main"), "window.set_always_on_top", "{\"value\": true}");
  EXPECT_EQ(refused.value("ok", true), false);
  EXPECT_EQ(refused.value("error", ""), "not allowed: window.set_always_on_top");
}

TEST_F(GtkShellX11, ThePagesOwnWorldHasNoDirectLineToTheHost) {
  // The script runs in the page's main world; the message handler is not visible there, so calls
  // can only go through postMessage.
  EXPECT_EQ(run_in_page(view("main"),
                        "return String(typeof (window.webkit && window.webkit.messageHandlers &&"
                        " window.webkit.messageHandlers.quillet));"),
            "undefined");
}

TEST_F(GtkShellX11, AFrameCannotReachTheHost) {
  // Same origin, even: a frame's messages are not the page's own.
  const std::string result = run_in_page(view("main"), R"js(
    return await new Promise((resolve) => {
      addEventListener('message', (e) => {
        if (e.data && e.data.quillet === 'reply' && e.data.id === 4242) resolve('replied');
      });
      const frame = document.createElement('iframe');
      frame.srcdoc = "<script>parent.postMessage({quillet: 'call', id: 4242, cmd: 'window.hide'," +
                     " args: {}}, '*');</" + "script>";
      document.body.appendChild(frame);
      setTimeout(() => { frame.remove(); resolve('no reply'); }, 700);
    });)js");
  // No reply within 700 ms means the frame's message was not taken as a call, and the visible
  // window shows that window.hide was not run.
  EXPECT_EQ(result, "no reply");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window("main").gtk_window())));
}

TEST_F(GtkShellX11, NavigationAwayFromThePageIsRefused) {
  for (const char* target :
       {"data:text/html,<p>elsewhere</p>", "quillet://other/index.html", "about:blank"}) {
    run_in_page(view("entry"), std::string("location.href = '") + target + "'; return 'asked';");
    // The predicate is never true, so this always waits the full 300 ms, giving a navigation time
    // to happen before the URI is checked.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_STREQ(webkit_web_view_get_uri(view("entry")), "quillet://localhost/index.html")
        << target;
  }
  // The list only points at the windows, so freeing the list alone is enough.
  const auto toplevels = [] {
    GList* list = gtk_window_list_toplevels();
    const guint count = g_list_length(list);
    g_list_free(list);
    return count;
  };
  const guint before = toplevels();
  run_in_page(view("entry"), "window.open('quillet://localhost/index.html'); return 'asked';");
  spin_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(toplevels(), before) << "no new window";
}

TEST_F(GtkShellX11, AnEventEmittedInOneWindowReachesTheOther) {
  // The listener is installed in main first; it accepts only messages whose source is the window
  // itself and whose event is ping.
  run_in_page(view("main"), R"js(
    window.__got = null;
    addEventListener('message', (e) => {
      if (e.source === window && e.data && e.data.quillet === 'event' && e.data.event === 'ping')
        window.__got = e.data.payload;
    });
    return 'listening';)js");
  const auto sent =
      reply_of(view("entry"), "event.emit", R"({event: 'ping', payload: {n: 1, t: '中'}})");
  EXPECT_EQ(sent.value("ok", false), true) << sent;
  std::string got;
  // Polls main until its script has stored the payload; JSON.stringify of the initial null gives
  // 'null'.
  spin_until(
      [&] {
        got = run_in_page(view("main"), "return JSON.stringify(window.__got);");
        return got != "null";
      },
      std::chrono::seconds(5));
  // The payload arrives unchanged, including its non-ASCII character.
  EXPECT_EQ(got, R"({"n":1,"t":"中"})");
}

// Not a test: `make bench` runs it for the round-trip figure.
TEST_F(GtkShellX11, DISABLED_RoundTripOfANoOpCall) {
  // Each call waits for its own reply before the next one starts, so times holds sequential round
  // trips. With 1000 sorted samples, indexes 500, 900 and 999 give the median, the 90th percentile
  // and the maximum.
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
  std::printf("round trip of a no-op call over 1000 calls (ms): %s\n", result.c_str());
}

TEST_F(GtkShellX11, QuickEntryShownIsAboveOthersWithoutTaskbarEntryAndNotResizable) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  ASSERT_TRUE(
      spin_until([&] { return gdk_window_is_viewable(gdk("entry")); }, std::chrono::seconds(10)));
  // The window manager may set the above state some time after mapping, so it is waited for before
  // the other properties are read.
  ASSERT_TRUE(spin_until(
      [&] { return contains(atom_list(gdk("entry"), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); },
      std::chrono::seconds(5)));
  const auto state = atom_list(gdk("entry"), "_NET_WM_STATE");
  EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
  const auto actions = atom_list(gdk("entry"), "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_RESIZE"));
  // Checks the exact size of the GDK window, 340 by 68.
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
        // More than half of 340 × 68 = 23120 pixels, that is over 11560, must be white, and at
        // least one pixel must show the page background.
        return seen[0xffffff] > 340 * 68 / 2 && seen[0xf5f6f8] > 0;
      },
      std::chrono::seconds(15));
  EXPECT_TRUE(painted) << "white " << seen[0xffffff] << ", page background " << seen[0xf5f6f8];
}

TEST_F(GtkShellX11, HideUnmapsAndShowBringsBackTheSameWindow) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  ASSERT_TRUE(
      spin_until([&] { return gdk_window_is_viewable(gdk("entry")); }, std::chrono::seconds(10)));
  // The window object's address before hiding; show must bring back this same object, not make a
  // new one.
  const Window* before = shell_->find_window("entry");
  ASSERT_TRUE(entry.hide().is_ok());
  EXPECT_FALSE(entry.is_visible().value());
  ASSERT_TRUE(
      spin_until([&] { return !gdk_window_is_viewable(gdk("entry")); }, std::chrono::seconds(10)));
  ASSERT_TRUE(entry.show().is_ok());
  EXPECT_TRUE(entry.is_visible().value());
  EXPECT_EQ(shell_->find_window("entry"), before);
}

TEST_F(GtkShellX11, CloseRequestIsCancelledAndReported) {
  std::vector<std::pair<std::string, WindowEvent>> events;
  shell_->set_window_event_handler(
      [&](Window& w, WindowEvent e) { events.emplace_back(w.label(), e); });
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  // A synthetic delete event, as a window manager sends on close, fed straight into GTK's
  // dispatch; the extra reference is dropped again by gdk_event_free.
  close->any.window = GDK_WINDOW(g_object_ref(gdk("main")));
  gtk_main_do_event(close);
  gdk_event_free(close);
  // Cleared before the assertions, so an assertion that fails does not leave a handler writing
  // into this test's vector after it is gone.
  shell_->set_window_event_handler(nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "main");
  EXPECT_EQ(events[0].second, WindowEvent::CloseRequested);
  EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(window("main").gtk_window())))
      << "the window must not be destroyed";
}

}  // namespace
}  // namespace quillet
