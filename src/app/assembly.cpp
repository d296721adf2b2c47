#include "app/assembly.h"

#include <exception>
#include <functional>
#include <iostream>

#include "base/failure_report.h"
#include "commands/host_commands.h"

namespace quillet {
namespace {

constexpr int kStartupFailed = 1;

// Creates the windows in configuration order; the first failure stops the rest.
Outcome create_windows(const ShellConfig& config, WebViewShell& shell) {
  for (const auto& window_config : config.windows) {
    if (!window_config.create_at_startup) continue;
    auto created = shell.create_window(window_config);
    if (!created.is_ok()) return Outcome::error(created.message());
  }
  return Outcome::ok();
}

// The loop runs start-up from a C callback: what a step throws becomes its failure there.
Outcome without_throwing(const std::function<Outcome()>& step) {
  try {
    return step();
  } catch (const std::exception& e) {
    return Outcome::error(e.what());
  } catch (...) {
    return Outcome::error("unknown failure");
  }
}

void handle_window_event(Application& app, Window& window, WindowEvent event) {
  app.window_rules.handle(window, event);
  switch (event) {
    case WindowEvent::FocusGained:
    case WindowEvent::FocusLost:
      app.events.emit_to(window.label(), kFocusEvent,
                         event == WindowEvent::FocusGained ? "true" : "false");
      break;
    case WindowEvent::PageLost:
    case WindowEvent::PageLoading:
      app.events.mark_unready(window.label());
      break;
    case WindowEvent::CloseRequested:
      break;
  }
}

// Failures of window events are written to `diagnostics`, which outlives the loop.
void connect_application(Application& app, std::ostream& diagnostics) {
  app.shell.set_window_event_handler([&app, &diagnostics](Window& window, WindowEvent event) {
    // Called from the toolkit's C signal: what the handling throws stops here, and is told.
    try {
      handle_window_event(app, window, event);
    } catch (...) {
      report_failure(diagnostics, "window event");
    }
  });
  app.shell.set_page_call_handler(
      [&app](Window& from, const std::string& message, PageReply reply) {
        app.router.route(from, message, std::move(reply));
      });
}

}  // namespace

void install_host_commands(Application& app) {
  install_host_commands(app.dispatcher, app.command_parts());
}

void connect_application(Application& app) {
  connect_application(app, std::cerr);
}

int start_application(const ShellConfig& config, const PlatformServices& platform,
                      std::ostream& diagnostics, const SetupHook& setup_hook) {
  WebViewShell& shell = platform.shell;
  Application app(config, platform);
  // Nothing is opened now: the page's first load creates and migrates the file.
  app.migrations.add(kTodoDatabase, builtin_migrations());
  install_host_commands(app);
  SetupHook pending_hook = setup_hook;
  connect_application(app, diagnostics);

  const int code = shell.run([&] {
    if (auto created = without_throwing([&] { return create_windows(config, shell); });
        !created.is_ok()) {
      diagnostics << "Failed to setup app: " << created.message() << std::endl;
      shell.request_exit(kStartupFailed);
      return;
    }
    app.fail_setup = [&](const std::string& error) {
      diagnostics << "Failed to setup app: error encountered during setup hook: " << error
                  << std::endl;
      shell.request_exit(kStartupFailed);
    };
    const SetupHook hook = std::move(pending_hook);
    if (auto setup = without_throwing([&] { return hook(app); }); !setup.is_ok()) {
      app.fail_setup(setup.message());
    }
  });
  // Whatever answers after the loop has ended finds start-up over.
  app.fail_setup = [](const std::string&) {};
  app.actions.clean_up_at_exit();
  return code;
}

}  // namespace quillet
