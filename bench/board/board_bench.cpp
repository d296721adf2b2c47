// Shows the bench page built from page/bench in the real GTK shell, with the real host commands
// and database bridge on the database of $XDG_DATA_HOME, and runs the page driver's calls one
// after another. Prints one line per phase, "board-bench <phase> <json>"; bench/board_refresh.py
// runs it on a private desktop and reports the figures.
//   board_bench <folder of the built bench page> <phase>=<call>...
// A call is a method of the page's driver with its arguments ("measure('todo', 20)"), or
// "memory" for the web process's memory after the page has idled.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assembly.h"
#include "base/embedded_file.h"
#include "directory_page.h"
#include "platform/linux/desktop_services.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/page_script.h"
#include "platform/linux/spin_until.h"
#include "process_memory.h"
#include "product/shell_config.h"

namespace quillet::bench {
namespace {

using namespace std::chrono_literals;
using testing::run_in_page;
using testing::spin_until;
using testing::web_view_of;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "board_bench: " << message << std::endl;
  std::_Exit(EXIT_FAILURE);
}

void report(const std::string& phase, const std::string& json) {
  std::printf("board-bench %s %s\n", phase.c_str(), json.c_str());
  std::fflush(stdout);
}

// Runs one call of the page's driver and reports what it returns.
void step(WebKitWebView* view, const std::string& phase, const std::string& call) {
  auto answer = run_in_page(view, "return JSON.stringify(await window.boardBench." + call + ");",
                            std::chrono::seconds(900));
  if (!answer.is_ok()) fail(phase + ": " + answer.message());
  report(phase, answer.value());
}

// WebKit gives a page no heap figure, and this WebKitGTK no longer lets the host ask for a
// collection: the page idles long enough for the engine's own collectors to run, then the web
// process's memory is read, with the page's element count and how many of the histories it read
// are still alive.
void report_memory(WebKitWebView* view, const std::string& phase) {
  spin_until([] { return false; }, 10000ms);
  const auto web = descendants_named(getpid(), "WebKitWebProces");
  if (web.size() != 1) fail("expected one web process, found " + std::to_string(web.size()));
  const auto rollup = memory_rollup(web.front());
  nlohmann::json figures;
  for (const char* field : {"Rss", "Pss", "Private_Dirty", "Anonymous"}) {
    const auto found = rollup.find(field);
    figures[field] = found == rollup.end() ? -1 : found->second;
  }
  auto page = run_in_page(
      view,
      "return JSON.stringify({ domNodes: boardBench.domNodes(), ...boardBench.histories() });",
      30s);
  if (!page.is_ok()) fail(phase + ": " + page.message());
  figures.update(nlohmann::json::parse(page.value()));
  report(phase, figures.dump());
}

int run(const char* page_folder, const std::vector<std::string>& steps) {
  static const DirectoryPage page(page_folder);
  if (!page.find("/")) fail(std::string("no built bench page in ") + page_folder);
  auto made = make_gtk_shell(page, icon_files());
  if (!made.is_ok()) fail(made.message());
  WebViewShell& shell = *made.value().release();  // lives until the process ends

  const ShellConfig& config = shell_config();
  // The program's own keys, tray icon and one-copy lock stay out of a measurement of the board.
  auto* app = new Application(config, testing::desktop_services(shell));
  app->migrations.add(kTodoDatabase, builtin_migrations());
  install_host_commands(*app);
  connect_application(*app);

  // The board window only: it is the one the board's page runs in.
  const auto board_config =
      std::find_if(config.windows.begin(), config.windows.end(),
                   [](const WindowConfig& window) { return window.label == kBoardLabel; });
  if (board_config == config.windows.end()) fail("no board window in the configuration");
  const WindowConfig& board = *board_config;
  if (auto created = shell.create_window(board); !created.is_ok()) fail(created.message());
  if (!spin_until([&] { return app->events.is_ready(board.label); }, 30s)) {
    fail("the bench page did not report ready");
  }
  WebKitWebView* view = web_view_of(*shell.find_window(board.label));

  for (const auto& phase_call : steps) {
    const auto equals = phase_call.find('=');
    if (equals == std::string::npos) fail("not <phase>=<call>: " + phase_call);
    const std::string phase = phase_call.substr(0, equals);
    const std::string call = phase_call.substr(equals + 1);
    if (call == "memory") {
      report_memory(view, phase);
    } else {
      step(view, phase, call);
    }
  }
  // Nothing to tidy: the process ends, and its WebKit helpers with it.
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace
}  // namespace quillet::bench

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: board_bench <folder of the built bench page> <phase>=<call>..."
              << std::endl;
    return EXIT_FAILURE;
  }
  try {
    return quillet::bench::run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    quillet::bench::fail(e.what());
  }
}
