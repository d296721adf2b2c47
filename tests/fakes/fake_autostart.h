/*
 * Stands in for AutostartService with an enabled flag, optional error texts that make each call
 * fail, and a list naming every call in order. A failing enable or disable leaves the flag
 * unchanged, and a failing query reports its error instead of the flag.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autostart/autostart_service.h"

namespace quillet::testing {

// Start on login as a flag, with failures to order and a log of the calls.
class FakeAutostart final : public AutostartService {
 public:
  Outcome enable_autostart() override {
    calls.push_back("enable");
    if (enable_error) return Outcome::error(*enable_error);
    enabled = true;
    return Outcome::ok();
  }
  Outcome disable_autostart() override {
    calls.push_back("disable");
    if (disable_error) return Outcome::error(*disable_error);
    enabled = false;
    return Outcome::ok();
  }
  Result<bool> is_autostart_enabled() override {
    calls.push_back("query");
    if (query_error) return Result<bool>::error(*query_error);
    return enabled;
  }

  bool enabled = false;
  std::optional<std::string> enable_error;
  std::optional<std::string> disable_error;
  std::optional<std::string> query_error;
  std::vector<std::string> calls;
};

}  // namespace quillet::testing
