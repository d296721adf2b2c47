#pragma once

#include <functional>
#include <vector>

#include "autostart/autostart_service.h"
#include "commands/host_actions.h"
#include "commands/page_events.h"
#include "pin/hover_watcher.h"
#include "pin/pin_state.h"
#include "pin/window_requests.h"
#include "platform/web_view_shell.h"
#include "platform/window_config.h"

namespace quillet {

// The host actions carried out on the shell's two windows.
class ShellActions final : public HostActions {
 public:
  struct Parts {
    const ShellConfig& config;
    WebViewShell& shell;
    WindowRequests& requests;
    ClickThroughFlags& click_through;
    HoverWatcher& hover_watcher;
    PageEvents& events;
    AutostartService& autostart;
    // Ends the process at once; only when the event loop cannot take the exit request.
    std::function<void(int code)> end_process;
  };

  explicit ShellActions(Parts parts) : parts_(std::move(parts)) {}

  void toggle_board() override { toggle_board(InputTime{}); }
  void show_quick_entry() override { show_quick_entry(InputTime{}); }
  // The same, asked for by the user's input at `when` (a hotkey's press): the window manager lets
  // the focus go to a request as recent as that input.
  void toggle_board(InputTime when);
  void show_quick_entry(InputTime when);
  void restore_interaction() override;
  void quit_app() override;
  void toggle_autostart() override;

  // Runs `step` at the start of the clean-up at exit (the tray drops its icon here).
  void on_exit(std::function<void()> step) { exit_steps_.push_back(std::move(step)); }
  // Drops what the program shows outside its windows, waits for the hover watcher and hides
  // both windows, before the process exits.
  void clean_up_at_exit();

 private:
  Parts parts_;
  std::vector<std::function<void()>> exit_steps_;
};

}  // namespace quillet
