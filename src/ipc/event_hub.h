#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "commands/page_events.h"
#include "platform/web_view_shell.h"

namespace quillet {

// How many events wait for a page that does not listen yet; beyond it the oldest go. A page that
// never loads must not make the host grow without end.
inline constexpr std::size_t kMaxWaitingEvents = 64;

// The event a page receives when its window gains (true) or loses (false) the keyboard focus.
inline constexpr const char* kFocusEvent = "quillet:focus";

// Events to the pages. A page that has not said it is ready yet would miss them, so they wait
// until it has; "tasks-changed" only asks for a reload, so one waiting copy is enough.
// Event-loop thread only.
class EventHub final : public PageEvents {
 public:
  EventHub(WebViewShell& shell, const ShellConfig& config) : shell_(shell), config_(config) {}

  void emit_all(const std::string& event, const std::string& payload_json);
  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override;

  // The page of `label` runs and listens: deliver what waited for it.
  void mark_ready(const std::string& label);
  bool is_ready(const std::string& label) const { return ready_.contains(label); }
  // The page is gone (and being loaded again): hold its events until it says it is ready.
  void mark_unready(const std::string& label) { ready_.erase(label); }

 private:
  void deliver(Window& window, const std::string& event, const std::string& payload_json);

  WebViewShell& shell_;
  const ShellConfig& config_;
  std::set<std::string> ready_;
  std::map<std::string, std::deque<std::pair<std::string, std::string>>> waiting_;
};

}  // namespace quillet
