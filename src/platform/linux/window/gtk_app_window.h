#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/hotkeys/key_catcher.h"
#include "platform/linux/page/page_view.h"
#include "platform/linux/window/corner_shape.h"
#include "platform/linux/window/focus_grab_watch.h"
#include "platform/window_config.h"
#include "platform/window_layer.h"

namespace quillet {

// A frameless GTK window holding one web view. Closing is turned into an event; the toplevel is
// destroyed only with this object.
class GtkAppWindow final : public Window {
 public:
  // `handler` is the shell's, which outlives every window. `view` is new and floating: the
  // window takes it.
  GtkAppWindow(const WindowConfig& window_config, WebKitWebView* view, GList* icons,
               const WindowEventHandler& handler);
  GtkAppWindow(const GtkAppWindow&) = delete;
  GtkAppWindow& operator=(const GtkAppWindow&) = delete;
  ~GtkAppWindow() override;

  const std::string& label() const override { return config_.label; }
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
  Outcome present_with_focus(InputTime when) override;
  void send_to_page(const std::string& event, const std::string& payload_json) override;

  WebKitWebView* web_view() const { return page_.view(); }
  GtkWindow* gtk_window() const { return window_; }
  // Physical pixels per logical pixel, kept current for readers on other threads.
  std::shared_ptr<const std::atomic<int>> shared_scale() const { return scale_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_first_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_scale_changed(GtkWidget*, GParamSpec*, gpointer self);

  void emit(WindowEvent event);
  GdkWindow* native() const { return gtk_widget_get_window(GTK_WIDGET(window_)); }

  const WindowConfig config_;  // a copy: the caller's may be a temporary
  const WindowEventHandler& handler_;
  GtkWindow* window_;
  KeyCatcher keys_;       // what is typed between a focus request and the focus itself
  FocusGrabWatch focus_;  // the source of its focus events and of facts().focused
  PageView page_;
  std::unique_ptr<CornerShape> corners_;
  std::optional<guint32> present_on_map_;  // the time of a focus request made before the map
  std::shared_ptr<std::atomic<int>> scale_ = std::make_shared<std::atomic<int>>(1);
};

}  // namespace quillet
