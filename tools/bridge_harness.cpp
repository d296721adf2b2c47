// Runs the database bridge over JSON lines, for the page's store tests and for poking it by hand:
//   {"id": 1, "op": "load", "args": {"db": "sqlite:todo.db"}}
// Requests run concurrently, as in the program; each reply is one line, written as soon as it is
// ready: {"id": 1, "ok": true, "value": ...} or {"id": 1, "ok": false, "error": "..."}.
// The data folder is the program's own (under $XDG_DATA_HOME). Exits once input has ended and
// every request has been answered.
#include <cstdio>
#include <iostream>
#include <string>

#include "bridge_requests.h"
#include "platform/linux/posix_paths.h"
#include "product/shell_config.h"

int main() {
  using namespace quillet;
  MigrationRegistry migrations;
  migrations.add("sqlite:todo.db", builtin_migrations());
  XdgUserDirs dirs;
  DatabaseBridge bridge(migrations, DataFolder(dirs, shell_config().identifier), 4);
  BridgeRequests requests(bridge, [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  });
  std::string line;
  while (std::getline(std::cin, line)) requests.handle(line);
  requests.wait_until_idle();
  return 0;
}
