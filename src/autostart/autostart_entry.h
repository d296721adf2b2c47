#pragma once

#include <string>
#include <vector>

namespace quillet {

// What the system starts at log-on. Built once at start-up and kept until exit.
struct AutostartEntry {
  // The product name: the registry value name and the desktop file's name.
  std::string name;
  // The running executable's full path as the system reports it, without quotes.
  std::string path;
  // Start-up arguments; the host registers none.
  std::vector<std::string> args;
};

}  // namespace quillet
