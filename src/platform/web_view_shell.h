#pragma once

#include <functional>
#include <string_view>

#include "base/outcome.h"
#include "platform/page_channel.h"
#include "platform/window_config.h"
#include "platform/window_layer.h"

namespace quillet {

// The window and event-loop shell that hosts the web views.
class WebViewShell {
 public:
  virtual ~WebViewShell() = default;

  // Runs the event loop on the calling thread, which becomes the event-loop thread. `on_ready` runs
  // once on it when the loop is ready. Returns the exit code of the request that ended the loop.
  virtual int run(std::function<void()> on_ready) = 0;

  // Creates a window with its web view loading the page; shows it when the window_config says so.
  virtual Result<Window*> create_window(const WindowConfig& window_config) = 0;

  virtual Window* find_window(std::string_view label) = 0;

  virtual void set_window_event_handler(WindowEventHandler handler) = 0;

  // Receives every call of the pages; only the program's own page can make one.
  virtual void set_page_call_handler(PageCallHandler handler) = 0;

  // Asks the loop to end with `code`; false when the request cannot be delivered.
  virtual bool request_exit(int code) = 0;
};

}  // namespace quillet
