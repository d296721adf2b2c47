/*
 * Sends page events to windows by label, holding them in a bounded queue per label until that page
 * reports ready, then flushing the queue in order. emit_all walks the configured windows, emit_to
 * skips a label with no window, and both end in deliver, which either queues or sends.
 */
#include "ipc/event_hub.h"

namespace quillet {

void EventHub::emit_all(const std::string& event, const std::string& payload_json) {
  for (const auto& window_config : config_.windows)
    emit_to(window_config.label, event, payload_json);
}

void EventHub::emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) {
  Window* window = shell_.find_window(label);
  if (window == nullptr) return;
  deliver(*window, event, payload_json);
}

void EventHub::deliver(Window& window, const std::string& event, const std::string& payload_json) {
  if (!is_ready(window.label())) {
    auto& waiting = waiting_[window.label()];
    // Older tasks-changed copies are removed, so only the newest one waits.
    if (event == kTasksChanged) {
      std::erase_if(waiting, [](const auto& queued) { return queued.first == kTasksChanged; });
    }
    waiting.emplace_back(event, payload_json);
    // The cap is checked after the push, so the oldest entry goes first.
    if (waiting.size() > kMaxWaitingEvents) waiting.pop_front();
    return;
  }
  window.send_to_page(event, payload_json);
}

void EventHub::mark_ready(const std::string& label) {
  ready_.insert(label);
  // The queue is taken out before the window lookup, so if the window is missing its events are
  // discarded, yet the label still counts as ready.
  auto waiting = std::move(waiting_[label]);
  waiting_.erase(label);
  Window* window = shell_.find_window(label);
  if (window == nullptr) return;
  for (const auto& [event, payload] : waiting) window->send_to_page(event, payload);
}

}  // namespace quillet
