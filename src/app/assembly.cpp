#include "app/assembly.h"

#include <chrono>
#include <exception>
#include <functional>
#include <iostream>

#include "base/failure_report.h"
#include "commands/host_commands.h"
#include "place/board_place.h"

namespace quillet {
namespace {

constexpr int kStartupFailed = 1;

// The database answers a local read in milliseconds; a board that waits longer starts centred.
constexpr std::chrono::seconds kPlaceReadLimit{2};

// Creates the windows in configuration order, the board where the user left it; the first
// failure stops the rest.
Outcome create_windows(Application& app) {
  const auto stored = app.board_place.read_stored(kPlaceReadLimit);
  for (auto window_config : app.config.windows) {
    if (!window_config.create_at_startup) continue;
    if (window_config.label == kBoardLabel && stored) {
      place_board(window_config, *stored, app.screen.monitors());
    }
    auto created = app.shell.create_window(window_config);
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
    case WindowEvent::PlaceChanged:
      if (window.label() == kBoardLabel) app.board_place.moved(window);
      break;
    case WindowEvent::CloseRequested:
      break;
  }
}

// Starting GTK and WebKit, serving the page and answering the first reloads leave the heap full of
// freed holes that malloc keeps; handed back once both pages run, they are a megabyte or more.
constexpr std::chrono::seconds kStartUpSettles{2};

void hand_back_start_up_leftovers(Application& app) {
  if (app.start_up_settling || !app.events.is_ready(kBoardLabel) ||
      !app.events.is_ready(kQuickEntryLabel)) {
    return;
  }
  app.start_up_settling = true;
  app.main_thread.post_after(kStartUpSettles, [hand_back = app.hand_back_free_memory] {
    if (hand_back) hand_back();
  });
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
        hand_back_start_up_leftovers(app);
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
  app.board_place.start_reading();

  const int code = shell.run([&] {
    if (auto created = without_throwing([&] { return create_windows(app); }); !created.is_ok()) {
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
  app.board_place.flush();
  app.actions.clean_up_at_exit();
  return code;
}

}  // namespace quillet
