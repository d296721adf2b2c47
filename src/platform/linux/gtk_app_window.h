#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/window_config.h"
#include "platform/window_layer.h"

namespace quillet {

// A frameless GTK window holding one web view. Never destroyed: closing is turned into an event.
class GtkAppWindow final : public Window {
 public:
  // `handler` is the shell's, which outlives every window.
  GtkAppWindow(const WindowSpec& window_spec, WebKitWebView* view, GList* icons,
               const WindowEventHandler& handler);
  GtkAppWindow(const GtkAppWindow&) = delete;
  GtkAppWindow& operator=(const GtkAppWindow&) = delete;

  const std::string& label() const override { return label_; }
  Outcome show() override;
  Outcome hide() override;
  Result<bool> is_visible() const override;
  Outcome center() override;
  Outcome set_position(double x, double y) override;
  Outcome set_size(double width, double height) override;
  Outcome focus() override;
  Outcome start_move_drag() override;
  Outcome toggle_maximize() override;
  WindowFacts facts() const override;
  Outcome set_keep_above(bool on) override;
  Outcome set_input_passthrough(bool on) override;
  Outcome lower_to_bottom() override;
  Outcome present_with_focus() override;
  void send_to_page(const std::string& event, const std::string& payload_json) override;

  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_first_map(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_lost(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self);
  static GdkFilterReturn watch_focus_mode(GdkXEvent* xevent, GdkEvent*, gpointer);

  void emit(WindowEvent event);
  void place_unmapped(const WindowSpec& window_spec);

  std::string label_;
  const WindowSpec spec_;  // a copy: the caller's may be a temporary
  GtkWindow* window_;
  WebKitWebView* view_;
  const WindowEventHandler& handler_;
  bool present_on_map_ = false;
  // The last raw focus change came from a keyboard grab (ours or the window manager's), not
  // from the user moving to another window.
  bool focus_change_by_grab_ = false;
};

}  // namespace quillet
