#pragma once

#include <string>

namespace quillet {

inline constexpr const char* kTasksChanged = "tasks-changed";
inline constexpr const char* kClickThroughChanged = "click-through-changed";

// How commands and host actions reach a window's page. Event-loop thread only.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  // `payload_json` is JSON text. A page that does not listen yet gets it once it does.
  virtual void emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) = 0;
};

}  // namespace quillet
