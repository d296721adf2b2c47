#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quillet::sync::fixtures {

inline std::string fixture_path(const std::string& name) {
  return std::string(QUILLET_SYNC_FIXTURES) + "/" + name;
}

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillet::sync::fixtures
