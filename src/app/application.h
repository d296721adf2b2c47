#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "autostart/autostart_service.h"
#include "base/outcome.h"
#include "commands/command_dispatcher.h"
#include "commands/host_commands.h"
#include "commands/shell_actions.h"
#include "commands/window_events.h"
#include "hotkeys/hotkey_service.h"
#include "ipc/event_hub.h"
#include "ipc/host_router.h"
#include "ipc/window_grant.h"
#include "pin/hover_watcher.h"
#include "pin/pin_state.h"
#include "pin/window_requests.h"
#include "place/place_keeper.h"
#include "platform/hotkey_backend.h"
#include "platform/main_thread.h"
#include "platform/pointer_probe.h"
#include "platform/screen.h"
#include "platform/single_copy.h"
#include "platform/tray_backend.h"
#include "platform/user_dirs.h"
#include "platform/web_view_shell.h"
#include "platform/window_config.h"
#include "store/database_bridge.h"
#include "store/migration.h"

namespace quillet {

// What the platform layer gives the application.
struct PlatformServices {
  WebViewShell& shell;
  const UserDirs& user_dirs;
  const Screen& screen;
  MainThreadPoster& main_thread;
  PointerProbeSource& pointer_probes;
  AutostartService& autostart;
  HotkeyBackend& hotkeys;
  TrayBackend& tray;
  SingleCopyLock& single_copy;
  // Hands the memory the allocator keeps but no longer uses back to the system; none where the
  // allocator has no such call.
  void (*hand_back_free_memory)() = nullptr;
};

inline constexpr const char* kTodoDatabase = "sqlite:todo.db";
inline constexpr std::size_t kDatabaseWorkers = 4;

// The program's parts, each handed only what it uses; lives until the process ends.
struct Application {
  Application(const ShellConfig& config, const PlatformServices& platform)
      : config(config),
        shell(platform.shell),
        pointer_probes(platform.pointer_probes),
        autostart(platform.autostart),
        database(migrations, DataFolder(platform.user_dirs, config.identifier), kDatabaseWorkers),
        hotkeys(platform.hotkeys),
        tray(platform.tray),
        single_copy(platform.single_copy),
        events(platform.shell, config),
        requests(platform.shell, platform.main_thread),
        actions({config, platform.shell, requests, click_through, hover_watcher, events,
                 platform.autostart, [](int code) { std::exit(code); }}),
        window_rules(pin_state, requests),
        grant(config, platform.shell, platform.screen),
        router({events, database, platform.main_thread, grant, dispatcher}),
        board_place(database, platform.main_thread, kTodoDatabase),
        screen(platform.screen),
        main_thread(platform.main_thread),
        hand_back_free_memory(platform.hand_back_free_memory) {}

  // The parts the host commands act on.
  HostCommandParts command_parts() {
    return {shell,         requests,       pin_state, click_through,
            hover_watcher, pointer_probes, autostart, actions};
  }

  const ShellConfig& config;
  WebViewShell& shell;
  PointerProbeSource& pointer_probes;
  AutostartService& autostart;
  MigrationRegistry migrations;
  DatabaseBridge database;
  HotkeyService hotkeys;
  TrayBackend& tray;
  SingleCopyLock& single_copy;
  EventHub events;
  WindowRequests requests;
  PinState pin_state;
  ClickThroughFlags click_through;
  CommandDispatcher dispatcher;
  ShellActions actions;
  WindowEventRules window_rules;
  WindowGrant grant;
  HostRouter router;
  BoardPlaceKeeper board_place;
  const Screen& screen;
  MainThreadPoster& main_thread;
  void (*const hand_back_free_memory)();
  // Whether the heap's start-up leftovers are already set to be handed back.
  bool start_up_settling = false;
  // Last: its thread uses the members above and is joined before they go.
  HoverWatcher hover_watcher{click_through};
  // Ends start-up as a failed set-up hook does, for a step of the hook that finishes later on the
  // event-loop thread; set by the assembly while the loop runs.
  std::function<void(const std::string& error)> fail_setup = [](const std::string&) {};
  // Runs once, after the set-up steps of the only copy succeeded: what a second copy turned away
  // must never start (the daily backups).
  std::function<void()> started_as_only_copy = [] {};
};

// Runs once on the event-loop thread after the windows exist. Steps that wait for an answer go on
// later and report their failure through `fail_setup`.
using SetupHook = std::function<Outcome(Application&)>;

}  // namespace quillet
