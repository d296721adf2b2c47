#pragma once

#include <string>

#include "autostart/autostart_service.h"

namespace quillet::testing {

// One operation of a scripted run against a start-on-login service, and what it should give:
// "ok", "true", "false", "fails <part of the error text>", or "" for the toggle.
enum class Op { Enable, Disable, Query, Toggle };

struct Step {
  Op op;
  std::string expect;
};

inline std::string run_step(AutostartService& service, Op op) {
  auto outcome = [](const Outcome& o) { return o.is_ok() ? "ok" : "fails " + o.message(); };
  switch (op) {
    case Op::Enable:
      return outcome(service.enable_autostart());
    case Op::Disable:
      return outcome(service.disable_autostart());
    case Op::Query: {
      auto r = service.is_autostart_enabled();
      return r.is_ok() ? (r.value() ? "true" : "false") : "fails " + r.message();
    }
    case Op::Toggle:
      toggle_autostart(service);
      return "";
  }
  return "?";
}

}  // namespace quillet::testing
