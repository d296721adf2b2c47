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

#include "app/embedded_file.h"
#include "app/page_assets.h"
#include "app/shell_config.h"
#include "platform/linux/gtk_app_window.h"
#include "platform/linux/gtk_shell.h"

namespace quillet {
namespace {

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  }
  return true;
}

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

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Pixel counts by 0xRRGGBB over the window's area as the X server shows it.
std::map<unsigned, int> colours(GdkWindow* window) {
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

class GtkShellX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const PageAssets page(page_files(), shell_config().page);
    auto made = make_gtk_shell(page, icon_files());
    ASSERT_TRUE(made.is_ok()) << made.message();
    shell_ = made.value().release();
    for (const auto& spec : shell_config().windows)
      ASSERT_TRUE(shell_->create_window(spec).is_ok());
  }

  static GtkAppWindow& window(const char* label) {
    return dynamic_cast<GtkAppWindow&>(*shell_->find_window(label));
  }
  static GdkWindow* gdk(const char* label) {
    return gtk_widget_get_window(GTK_WIDGET(window(label).gtk_window()));
  }

  static WebViewShell* shell_;
};

WebViewShell* GtkShellX11::shell_ = nullptr;

TEST_F(GtkShellX11, QuickEntryShownIsAboveOthersWithoutTaskbarEntryAndNotResizable) {
  auto& entry = window("entry");
  ASSERT_TRUE(entry.show().is_ok());
  ASSERT_TRUE(
      spin_until([&] { return gdk_window_is_viewable(gdk("entry")); }, std::chrono::seconds(10)));
  ASSERT_TRUE(spin_until(
      [&] { return contains(atom_list(gdk("entry"), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); },
      std::chrono::seconds(5)));
  const auto state = atom_list(gdk("entry"), "_NET_WM_STATE");
  EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
  const auto actions = atom_list(gdk("entry"), "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_RESIZE"));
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
  close->any.window = GDK_WINDOW(g_object_ref(gdk("main")));
  gtk_main_do_event(close);
  gdk_event_free(close);
  shell_->set_window_event_handler(nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "main");
  EXPECT_EQ(events[0].second, WindowEvent::CloseRequested);
  EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(window("main").gtk_window())))
      << "the window must not be destroyed";
}

}  // namespace
}  // namespace quillet
