#pragma once

#include <map>
#include <string>

#include "platform/main_thread.h"
#include "platform/web_view_shell.h"

namespace quillet {

// The window operations of the pin modes and click-through. Topmost and pass-through keep a
// flag per window and touch the window only when it changes. Event-loop thread only, except
// post_mouse_passthrough, which any thread may call.
class WindowRequests {
 public:
  WindowRequests(WebViewShell& shell, MainThreadPoster& main_thread)
      : shell_(shell), main_thread_(main_thread) {}

  Outcome set_topmost(Window& window, bool on);
  Outcome set_mouse_passthrough(Window& window, bool on);
  // Pass-through for the board, from another thread: carried out on the event loop, in order.
  void post_mouse_passthrough(const std::string& label, bool on);
  void push_to_bottom(Window& window);
  // Visible, not minimised and not already focused: bring it forward with the focus, for the
  // user's input at `when` when there was one.
  void request_focus(Window& window, InputTime when = {});

 private:
  struct Flags {
    bool topmost = false;
    bool passthrough = false;
  };
  WebViewShell& shell_;
  MainThreadPoster& main_thread_;
  std::map<std::string, Flags> flags_;
};

}  // namespace quillet
