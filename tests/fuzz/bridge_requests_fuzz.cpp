// Request lines as a harness client (or a page, through the router) could send them, through the
// bridge to a real database in a throw-away data folder. Each line that holds a request gets
// exactly one well-formed reply line, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_requests.h"
#include "fakes/fake_user_dirs.h"
#include "scratch_folder.h"
#include "store/database_bridge.h"
#include "store/migration.h"

namespace {

using namespace quillet;

struct Harness {
  Harness() : dirs(fuzz::scratch_folder()), bridge(registry(), DataFolder(dirs, "fuzz"), 2) {}

  static MigrationRegistry& registry() {
    static MigrationRegistry migrations;
    migrations.add("sqlite:todo.db", builtin_migrations());
    return migrations;
  }

  testing::FakeUserDirs dirs;
  DatabaseBridge bridge;
  std::mutex mutex;
  std::vector<std::string> lines;
};

Harness& harness() {
  static Harness* instance = new Harness();  // lives for the whole run
  return *instance;
}

void check_reply(const std::string& line) {
  if (line.empty() || line.back() != '\n') std::abort();
  const auto reply = nlohmann::json::parse(line, nullptr, false);
  if (!reply.is_object() || !reply.contains("id")) std::abort();
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean()) std::abort();
  if (ok->get<bool>() ? !reply.contains("value") : !reply["error"].is_string()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  h.lines.clear();
  std::size_t requests = 0;
  {
    BridgeRequests requests_in(h.bridge, [&h](std::string_view line) {
      std::lock_guard lock(h.mutex);
      h.lines.emplace_back(line);
    });
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
      const auto end = input.find('\n');
      const auto line = input.substr(0, end);
      if (line.find_first_not_of(" \t\r") != std::string_view::npos) ++requests;
      requests_in.handle(line);
      input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    requests_in.wait_until_idle();
  }
  if (h.lines.size() != requests) std::abort();
  for (const auto& line : h.lines) check_reply(line);
  return 0;
}
