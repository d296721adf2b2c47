// Pin modes, click-through and focus against a real X server and window manager.
#include "platform/linux/x11_fixture.h"

#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include "commands/host_actions.h"

namespace quillet::x11test {
namespace {

std::vector<unsigned long> stacking() {
  GdkWindow* root = gdk_get_default_root_window();
  Display* display = GDK_WINDOW_XDISPLAY(root);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> ids;
  if (XGetWindowProperty(display, GDK_WINDOW_XID(root),
                         XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* windows = reinterpret_cast<const ::Window*>(data);
    ids.assign(windows, windows + count);
    XFree(data);
  }
  return ids;
}

void run_tool(const std::string& command) {
  gint status = 0;
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr));
  ASSERT_EQ(status, 0) << command;
}

class PinX11 : public LiveProgram {
 protected:
  void SetUp() override {
    // The quick entry lies over the middle of the board when shown; keep it out of the way.
    ASSERT_TRUE(window("entry").hide().is_ok());
    ASSERT_TRUE(window("main").show().is_ok());
    ASSERT_TRUE(spin_until([] { return gdk_window_is_viewable(gdk("main")); }, kHang));
  }

  static GdkRectangle board_frame() {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk("main"), &frame);
    return frame;
  }

  // "ok" or the command's error text.
  std::string dispatch(const char* command, const nlohmann::json& args) {
    std::string out = "<no reply>";
    app_->dispatcher.dispatch(command, args,
                              CommandReply{[&](const nlohmann::json&) { out = "ok"; },
                                           [&](const std::string& e) { out = e; }});
    return out;
  }

  // A plain window of "another program" lying exactly under the board; counts the clicks it gets.
  struct Beneath {
    GtkWidget* widget = nullptr;
    int clicks = 0;
  };
  static ::Window xid(GtkWidget* widget) { return GDK_WINDOW_XID(gtk_widget_get_window(widget)); }

  // Where the window lies in the window manager's stacking order, bottom first.
  static long stacking_index(::Window id) {
    const auto list = stacking();
    return std::find(list.begin(), list.end(), id) - list.begin();
  }

  // Whether the board lies above the other window.
  static bool board_above(GtkWidget* other) {
    return stacking_index(GDK_WINDOW_XID(gdk("main"))) > stacking_index(xid(other));
  }

  static void open_beneath(Beneath& beneath) {
    const GdkRectangle frame = board_frame();
    beneath.widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(beneath.widget), "beneath");
    gtk_window_set_decorated(GTK_WINDOW(beneath.widget), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(beneath.widget), frame.width, frame.height);
    gtk_widget_add_events(beneath.widget, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(beneath.widget, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       ++static_cast<Beneath*>(data)->clicks;
                       return TRUE;
                     }),
                     &beneath);
    gtk_widget_show(beneath.widget);
    gtk_window_move(GTK_WINDOW(beneath.widget), frame.x, frame.y);
    // Mapped, placed under the board and listed by the window manager.
    ASSERT_TRUE(spin_until(
        [&] {
          GdkWindow* window = gtk_widget_get_window(beneath.widget);
          GdkRectangle at{};
          if (window == nullptr || !mapped_on_server(window)) return false;
          gdk_window_get_frame_extents(window, &at);
          return at.x == frame.x && at.y == frame.y &&
                 stacking_index(xid(beneath.widget)) < long(stacking().size());
        },
        kHang));
  }
};

TEST_F(PinX11, TopmostSetsAndClearsTheAboveState) {
  auto above = [] {
    return contains(atom_list(gdk("main"), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE");
  };
  ASSERT_TRUE(app_->requests.set_topmost(window("main"), true).is_ok());
  EXPECT_TRUE(spin_until(above, kHang));
  ASSERT_TRUE(app_->requests.set_topmost(window("main"), false).is_ok());
  EXPECT_TRUE(spin_until([&] { return !above(); }, kHang));
}

TEST_F(PinX11, PushToBottomLowersTheBoardBelowAnotherWindow) {
  Beneath other;
  open_beneath(other);
  // The other window was opened last, so it lies on top; bring the board above it first.
  app_->requests.request_focus(window("main"));
  gtk_window_present(window("main").gtk_window());
  ASSERT_TRUE(spin_until([&] { return board_above(other.widget); }, kHang));
  app_->requests.push_to_bottom(window("main"));
  EXPECT_TRUE(spin_until([&] { return !board_above(other.widget); }, kHang));
  gtk_widget_destroy(other.widget);
}

TEST_F(PinX11, ClickThroughLetsClicksFallThroughAndTheTitleStripTakesThemBack) {
  Beneath other;
  open_beneath(other);
  gtk_window_present(window("main").gtk_window());
  ASSERT_TRUE(spin_until([&] { return board_above(other.widget); }, kHang));
  const GdkRectangle frame = board_frame();
  const std::string body = std::to_string(frame.x + 170) + " " + std::to_string(frame.y + 480);
  // Whether the board currently lets the mouse through (its X input shape is empty).
  auto passes_through = [] {
    int count = 0, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(GDK_WINDOW_XDISPLAY(gdk("main")), GDK_WINDOW_XID(gdk("main")),
                            ShapeInput, &count, &ordering);
    if (rects != nullptr) XFree(rects);
    return count == 0;
  };
  // On the title text: part of the strip, and not a drag region.
  const std::string strip = std::to_string(frame.x + 30) + " " + std::to_string(frame.y + 20);
  auto click_at = [&](const std::string& where) {
    // The tool has ended, so the server has carried out its click: the press is among the
    // events sent to this process, and handled with them.
    run_tool("xdotool mousemove " + where + " click 1");
    ASSERT_TRUE(handle_sent_events());
    // The window manager raises a window that is clicked; put the board back on top.
    gdk_window_raise(gdk("main"));
    ASSERT_TRUE(spin_until([&] { return board_above(other.widget); }, kHang));
  };

  click_at(body);
  EXPECT_EQ(other.clicks, 0) << "the board takes its clicks";

  run_tool("xdotool mousemove " + body);
  const nlohmann::json on{{"enable", true}}, off{{"enable", false}};
  ASSERT_EQ(dispatch("set_click_through", on), "ok");
  click_at(body);
  EXPECT_EQ(other.clicks, 1) << "the click falls through to the window beneath";

  // Over the top 44 pixels the watcher makes the board take the mouse again within a poll.
  run_tool("xdotool mousemove " + strip);
  ASSERT_TRUE(spin_until([&] { return !passes_through(); }, kHang));
  click_at(strip);
  EXPECT_EQ(other.clicks, 1) << "the title strip is clickable";

  run_tool("xdotool mousemove " + body);
  ASSERT_TRUE(spin_until(passes_through, kHang));
  click_at(body);
  EXPECT_EQ(other.clicks, 2) << "away from the strip, clicks fall through again";

  ASSERT_EQ(dispatch("set_click_through", off), "ok");
  EXPECT_TRUE(spin_until([] { return !app_->click_through.hover_watcher_running.load(); }, kHang));
  EXPECT_TRUE(spin_until([&] { return !passes_through(); }, kHang));
  click_at(body);
  EXPECT_EQ(other.clicks, 2) << "click-through is off";
  gtk_widget_destroy(other.widget);
}

TEST_F(PinX11, FocusGoesToAWindowWithNoUserEvent) {
  app_->actions.show_quick_entry();
  EXPECT_TRUE(
      spin_until([] { return gtk_window_is_active(window("entry").gtk_window()) != 0; }, kHang));
  app_->actions.toggle_board();  // visible without the focus: brought forward and focused
  EXPECT_TRUE(
      spin_until([] { return gtk_window_is_active(window("main").gtk_window()) != 0; }, kHang));
}

TEST_F(PinX11, AKeyboardGrabIsNoLossOfFocus) {
  app_->actions.show_quick_entry();
  ASSERT_TRUE(
      spin_until([] { return gtk_window_is_active(window("entry").gtk_window()) != 0; }, kHang));
  std::vector<std::pair<std::string, WindowEvent>> events;
  app_->shell.set_window_event_handler([&](Window& w, WindowEvent e) {
    // Only the focus is in question: the show's own configure events may still be arriving.
    if (e == WindowEvent::FocusGained || e == WindowEvent::FocusLost) {
      events.emplace_back(w.label(), e);
    }
  });

  // Another client grabs the keyboard for a moment, as a hotkey or the window manager does.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  free(xcb_grab_keyboard_reply(
      other,
      xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));
  ASSERT_TRUE(handle_sent_events());
  xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
  // Answered once the server has let the keyboard go and sent the focus events that follow.
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  ASSERT_TRUE(handle_sent_events());
  xcb_disconnect(other);
  EXPECT_TRUE(events.empty()) << events.size() << " focus events from a grab";

  // A real move to another window is a loss.
  gtk_window_present_with_time(window("main").gtk_window(), gdk_x11_get_server_time(gdk("main")));
  EXPECT_TRUE(spin_until(
      [&] {
        return std::find(events.begin(), events.end(),
                         std::pair<std::string, WindowEvent>{"entry", WindowEvent::FocusLost}) !=
               events.end();
      },
      kHang));
  connect_application(*app_);
}

}  // namespace
}  // namespace quillet::x11test
