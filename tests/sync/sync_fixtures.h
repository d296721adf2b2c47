#pragma once

#include "sync/fixture_file.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet::sync::testing {

// The moment every write in the tests happens at: 2026-12-13 20:45:00 UTC.
inline const std::chrono::sys_seconds kNow{std::chrono::seconds(1797194700)};

inline std::string fixture(std::string_view name) {
  return fixtures::read_fixture(std::string(name));
}

// `text` with `line` added as the first VTODO's last property.
inline std::string with_line(std::string text, std::string_view line) {
  const auto at = text.find("END:VTODO");
  if (at == std::string::npos) throw std::runtime_error("no VTODO to add to");
  return text.insert(at, std::string(line) + "\r\n");
}

// `text` with the first line that starts with `start` replaced by `line` (dropped when empty).
inline std::string replace_line(std::string text, std::string_view start, std::string_view line) {
  const auto at = text.find("\r\n" + std::string(start));
  if (at == std::string::npos) throw std::runtime_error("no line " + std::string(start));
  const auto end = text.find("\r\n", at + 2);
  text.replace(at + 2, end + 2 - (at + 2), line.empty() ? "" : std::string(line) + "\r\n");
  return text;
}

// The process's time zone for the scope of a test.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace quillet::sync::testing
