// A live program for tests against a real X server and window manager: the GTK shell, both
// windows with their pages, and the application wired as in the program. Needs a display; the
// end-to-end suite runs these tests inside its private desktop.
#pragma once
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
#include "app/page_assets.h"
#include "base/embedded_file.h"
#include "commands/host_commands.h"
#include "platform/linux/desktop_services.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/page_script.h"
#include "platform/linux/spin_until.h"
#include "platform/linux/window/gtk_app_window.h"
#include "product/shell_config.h"

namespace quillet::x11test {

using testing::spin_until;

// A deadline only ends a hang: a loaded machine may take many times what an idle one does.
inline constexpr std::chrono::seconds kHang{30};

// Handles every event the X server has sent this process so far: a round trip brings them all
// in, then the loop turns until none is left. What the program does with an event it does then;
// anything it must not do has not happened by now either. False when the loop stayed busy.
inline bool handle_sent_events() {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XSync(display, False);
  return spin_until(
      [display] { return XEventsQueued(display, QueuedAlready) == 0 && !gdk_events_pending(); },
      kHang);
}

// Whether the X server shows the window now. GDK reports a window viewable as soon as it asks
// for the map, before the window manager has carried the request out.
inline bool mapped_on_server(GdkWindow* window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes) !=
             0 &&
         attributes.map_state == IsViewable;
}

inline std::vector<std::string> atom_list(GdkWindow* window, const char* property) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(display, GDK_WINDOW_XID(window), XInternAtom(display, property, False), 0,
                         1024, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

inline bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Pixel counts by 0xRRGGBB over the window's area as the X server shows it.
inline std::map<unsigned, int> colours(GdkWindow* window) {
  std::map<unsigned, int> counts;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
  if (shot == nullptr) return counts;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      ++counts[(unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]];
    }
  }
  g_object_unref(shot);
  return counts;
}

// Runs `body` as an async function in the page's own (main) world and returns its result as text.
inline std::string run_in_page(WebKitWebView* view, const std::string& body) {
  auto result = testing::run_in_page(view, body, kHang);
  return result.is_ok() ? result.value() : "<script failed: " + result.message() + ">";
}

// The page's own protocol, spoken from a test script: one call, its reply as JSON text.
inline std::string call_script(const std::string& cmd, const std::string& args_js) {
  return "const id = Math.floor(Math.random() * 1e9);"
         "return await new Promise((resolve) => {"
         "  addEventListener('message', (e) => {"
         "    if (e.source === window && e.data && e.data.quillet === 'reply' && e.data.id === id)"
         "      resolve(JSON.stringify(e.data));"
         "  });"
         "  postMessage({ quillet: 'call', id, cmd: '" +
         cmd + "', args: " + args_js +
         " }, location.origin);"
         "  setTimeout(() => resolve('timeout'), 20000);"
         "});";
}

class LiveProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (app_ != nullptr) return;  // one program per process, shared by every suite
    static const PageAssets page(page_files(), shell_config().page);
    auto made = make_gtk_shell(page, icon_files());
    ASSERT_TRUE(made.is_ok()) << made.message();
    shell_ = made.value().release();
    app_ = new Application(shell_config(), testing::desktop_services(*shell_));
    install_host_commands(*app_);
    connect_application(*app_);
    for (const auto& window_config : shell_config().windows) {
      ASSERT_TRUE(shell_->create_window(window_config).is_ok());
    }
    ASSERT_TRUE(spin_until(
        [] { return app_->events.is_ready("main") && app_->events.is_ready("entry"); }, kHang))
        << "both pages announce themselves";
  }

  static WebKitWebView* view(const char* label) { return window(label).web_view(); }
  static GtkAppWindow& window(const char* label) {
    return dynamic_cast<GtkAppWindow&>(*shell_->find_window(label));
  }
  static GdkWindow* gdk(const char* label) {
    return gtk_widget_get_window(GTK_WIDGET(window(label).gtk_window()));
  }

  static inline WebViewShell* shell_ = nullptr;
  static inline Application* app_ = nullptr;
};

inline nlohmann::json reply_of(WebKitWebView* view, const std::string& cmd,
                               const std::string& args) {
  const std::string text = run_in_page(view, call_script(cmd, args));
  auto reply = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(reply.is_discarded()) << text;
  return reply;
}

}  // namespace quillet::x11test
