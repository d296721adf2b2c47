#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/window_layer.h"

namespace quillet {

// The page side of one window: tells the window which document its web view shows (a new one
// loading, the renderer lost) and hands events to the page.
class PageView {
 public:
  // `report` receives PageLoading and PageLost.
  PageView(WebKitWebView* view, std::function<void(WindowEvent)> report);
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  ~PageView();

  WebKitWebView* view() const { return view_.get(); }

  // Evaluates the bridge's delivery with the event's name and payload as arguments, never as
  // script text.
  void send(const std::string& event, const std::string& payload_json);

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent stage, gpointer self);
  static void on_renderer_gone(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer self);

  GObjectPtr<WebKitWebView> view_;
  std::function<void(WindowEvent)> report_;
};

}  // namespace quillet
