#pragma once

#include <vector>

#include "commands/command_dispatcher.h"
#include "commands/host_commands.h"
#include "commands/shell_actions.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_page_events.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "product/shell_config.h"

namespace quillet::testing {

// What the host commands and actions act on, over fake windows: only the parts they are handed,
// no application around them. Both windows exist unless `with_windows` is false.
struct HostRig {
  explicit HostRig(bool with_windows = true) {
    if (with_windows) {
      for (const auto& window_config : shell_config().windows)
        (void)shell.create_window(window_config);
    }
    shell.journal.clear();
  }

  HostCommandParts parts() {
    return {shell, requests, pin_state, click_through, hover_watcher, probes, autostart, actions};
  }
  FakeWindow& window(const char* label) {
    return static_cast<FakeWindow&>(*shell.find_window(label));
  }
  FakeWindow& board() { return window(kBoardLabel); }

  FakeShell shell;
  FakeMainThread main_thread;
  FakePointerProbes probes;
  FakeAutostart autostart;
  FakePageEvents events;
  WindowRequests requests{shell, main_thread};
  PinState pin_state;
  ClickThroughFlags click_through;
  std::vector<int> ended_with;  // exit codes of the process ends asked for
  ShellActions actions{{shell_config(), shell, requests, click_through, hover_watcher, events,
                        autostart, [this](int code) { ended_with.push_back(code); }}};
  CommandDispatcher dispatcher;
  // Last: its thread uses the parts above and is joined before they go.
  HoverWatcher hover_watcher{click_through};
};

}  // namespace quillet::testing
