// One call of a page, as the renderer would send it, through the whole router: events, the
// database operations, the window grant and the host commands, over fake windows and a real
// database in a throw-away data folder. Every call is answered exactly once and nothing crashes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/assembly.h"
#include "fakes/fake_platform_services.h"
#include "product/shell_config.h"
#include "scratch_folder.h"

namespace {

using namespace quillet;

struct Program {
  Program()
      : data_home(fuzz::scratch_folder()), fakes(data_home), app(shell_config(), fakes.services()) {
    app.migrations.add(kTodoDatabase, builtin_migrations());
    install_host_commands(app);
    for (const auto& window_config : shell_config().windows) {
      (void)fakes.shell.create_window(window_config);
    }
  }

  std::filesystem::path data_home;
  testing::FakePlatformServices fakes;
  Application app;
};

Program& program() {
  static Program* instance = new Program();  // lives for the whole run
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Program& p = program();
  // The first byte picks the calling window; the rest is the message.
  if (size == 0) return 0;
  const char* label = (data[0] & 1) != 0 ? kQuickEntryLabel : kBoardLabel;
  const std::string message(reinterpret_cast<const char*>(data) + 1, size - 1);
  Window* from = p.fakes.shell.find_window(label);

  int answers = 0;
  p.app.router.route(*from, message,
                     PageReply{[&answers](const std::string& json) {
                                 ++answers;
                                 if (!nlohmann::json::accept(json)) std::abort();
                               },
                               [&answers](const std::string&) { ++answers; }});
  // Database answers come back through the event loop once a worker has finished.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answers == 0 && std::chrono::steady_clock::now() < deadline) {
    if (!p.fakes.main_thread.run_pending())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  p.fakes.main_thread.run_pending();
  if (answers != 1) std::abort();
  // What the fakes record is for tests that read it; here it would only grow.
  p.fakes.shell.journal.clear();
  p.fakes.autostart.calls.clear();
  for (const auto& window_config : shell_config().windows) {
    static_cast<testing::FakeWindow*>(p.fakes.shell.find_window(window_config.label))
        ->received.clear();
  }
  return 0;
}
