#pragma once

#include <functional>

#include "app/shell_config.h"
#include "commands/command_dispatcher.h"
#include "pin/pin_state.h"
#include "platform/outcome.h"
#include "platform/user_dirs.h"
#include "platform/web_view_shell.h"
#include "store/database_bridge.h"
#include "store/migration.h"
#include "store/worker_pool.h"

namespace quillet {

// What the platform layer gives the application.
struct PlatformServices {
  WebViewShell& shell;
  const UserDirs& user_dirs;
};

inline constexpr const char* kTodoDatabase = "sqlite:todo.db";
inline constexpr std::size_t kDatabaseWorkers = 4;

// Everything the handlers reach; lives until the process ends.
struct Application {
  Application(const ShellConfig& config, const PlatformServices& platform)
      : config(config),
        shell(platform.shell),
        database_workers(kDatabaseWorkers),
        database(migrations, DataFolder(platform.user_dirs, config.identifier), database_workers) {}

  const ShellConfig& config;
  WebViewShell& shell;
  MigrationRegistry migrations;
  WorkerPool database_workers;
  DatabaseBridge database;
  PinState pin_state;
  ClickThroughFlags click_through;
  CommandDispatcher dispatcher;
};

// Runs once on the event-loop thread after the windows exist.
using SetupHook = std::function<Outcome(Application&)>;

}  // namespace quillet
