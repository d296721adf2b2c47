// Runs the database bridge over JSON lines, for the page's store tests and for poking it by hand:
//   {"id": 1, "op": "load", "args": {"db": "sqlite:todo.db"}}
// Requests run concurrently, as in the program; each reply is one line, written as soon as it is
// ready: {"id": 1, "ok": true, "value": ...} or {"id": 1, "ok": false, "error": "..."}.
// The data folder is the program's own (under $XDG_DATA_HOME). Exits once input has ended and
// every request has been answered.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "app/shell_config.h"
#include "platform/linux/xdg_user_dirs.h"
#include "store/database_bridge.h"

namespace {

using nlohmann::json;

class ReplyWriter {
 public:
  void write(const json& id, const quillet::BridgeReply& reply) {
    std::string line = "{\"id\":" + text(id);
    if (reply.ok) {
      line += ",\"ok\":true,\"value\":" + reply.json + "}\n";
    } else {
      line += ",\"ok\":false,\"error\":" + text(json(reply.error)) + "}\n";
    }
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

 private:
  static std::string text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  std::mutex mutex_;
};

}  // namespace

int main() {
  using namespace quillet;
  MigrationRegistry migrations;
  migrations.add("sqlite:todo.db", builtin_migrations());
  XdgUserDirs dirs;
  ReplyWriter writer;
  std::mutex pending_mutex;
  std::condition_variable idle;
  int pending = 0;
  {
    DatabaseBridge bridge(migrations, DataFolder(dirs, shell_config().identifier), 4);
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      const json request = json::parse(line, nullptr, false);
      if (request.is_discarded() || !request.is_object()) {
        writer.write(nullptr, BridgeReply::failure("malformed request: expected a JSON object"));
        continue;
      }
      const json id = request.value("id", json());
      const auto op = request.find("op");
      if (op == request.end() || !op->is_string()) {
        writer.write(id, BridgeReply::failure("malformed request: \"op\" must be a string"));
        continue;
      }
      const auto args = request.find("args");
      {
        std::lock_guard lock(pending_mutex);
        ++pending;
      }
      const bool known =
          bridge.call(op->get<std::string>(), args == request.end() ? json::object() : *args,
                      [&, id](BridgeReply reply) {
                        writer.write(id, reply);
                        std::lock_guard lock(pending_mutex);
                        --pending;
                        idle.notify_all();
                      });
      if (!known) {
        {
          std::lock_guard lock(pending_mutex);
          --pending;
        }
        writer.write(id, BridgeReply::failure("unknown operation: " + op->get<std::string>()));
      }
    }
    std::unique_lock lock(pending_mutex);
    idle.wait(lock, [&] { return pending == 0; });
  }
  return 0;
}
