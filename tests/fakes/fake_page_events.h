/*
 * Records each emit_to call as a Sent entry of label, event name and payload text, so tests can
 * compare the whole sequence at once.
 */
#pragma once

#include <string>
#include <vector>

#include "commands/page_events.h"

namespace quillet::testing {

// Records every event sent, in order.
class FakePageEvents final : public PageEvents {
 public:
  struct Sent {
    std::string label;
    std::string event;
    std::string payload;
    // Defaulted equality compares all three fields, which the matchers rely on.
    friend bool operator==(const Sent&, const Sent&) = default;
  };

  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override {
    sent.push_back({label, event, payload_json});
  }

  std::vector<Sent> sent;
};

}  // namespace quillet::testing
