/*
 * Fakes the web-view shell and its windows for tests. FakeShell runs the event loop synchronously,
 * keeps created FakeWindows in a list and records shell and window actions as lines in one journal
 * that all windows share. Tests steer it through public fields: queued steps, forced creation
 * failures and refused window operations. Tests play the platform by calling page_call and send,
 * which look up a window by label and pass it to the handlers the core installed. Windows answer
 * visibility and facts from their own fields, not from a screen.
 */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/web_view_shell.h"

namespace quillet::testing {

// Actions append "<action> <label>" to the journal owned by the shell, so that journal must
// outlive the window.
class FakeWindow final : public Window {
 public:
  explicit FakeWindow(const WindowConfig& window_config, std::vector<std::string>* journal)
      : window_config(window_config), journal_(journal) {}

  const std::string& label() const override { return window_config.label; }
  Outcome show() override {
    journal_->push_back("show " + window_config.label);
    visible = true;
    return Outcome::ok();
  }
  Outcome hide() override {
    journal_->push_back("hide " + window_config.label);
    visible = false;
    return Outcome::ok();
  }
  Result<bool> is_visible() const override { return visible; }

  Outcome center() override { return record("center"); }
  Outcome set_position(double x, double y) override {
    // Coordinates are truncated toward zero by the int cast, so 12.7, 3.2 logs "set_position 12,3
    // <label>".
    return record("set_position " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  Outcome set_size(double w, double h) override {
    return record("set_size " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  Outcome focus() override { return record("focus"); }
  Outcome start_move_drag() override { return record("start_move_drag"); }
  Outcome toggle_maximize() override { return record("toggle_maximize"); }
  // Starts from facts_value, set by the test or by present_with_focus, then overwrites visible,
  // title and resizable from live state and config, so setting those three in facts_value has no
  // effect.
  WindowFacts facts() const override {
    WindowFacts f = facts_value;
    f.visible = visible;
    f.title = window_config.title;
    f.resizable = window_config.resizable;
    return f;
  }
  void send_to_page(const std::string& event, const std::string& payload) override {
    // With page_throws set, the event is not added to received and the exception reaches the
    // caller.
    if (page_throws) throw std::runtime_error("page gone");
    received.emplace_back(event, payload);
  }
  Outcome set_keep_above(bool on) override {
    // A refusal returns before the state change, so above keeps its old value and nothing is
    // journaled.
    if (auto refused = refusal("set_keep_above")) return *refused;
    above = on;
    return record(on ? "keep_above on" : "keep_above off");
  }
  Outcome set_input_passthrough(bool on) override {
    if (auto refused = refusal("set_input_passthrough")) return *refused;
    passthrough = on;
    return record(on ? "passthrough on" : "passthrough off");
  }
  Outcome lower_to_bottom() override { return record("lower"); }
  // Sets focused in facts_value, which facts() passes through, and keeps the request time; visible
  // is left as it was.
  Outcome present_with_focus(InputTime when) override {
    facts_value.focused = true;
    focus_time = when;
    return record("present");
  }

  WindowConfig window_config;
  bool visible = false;
  WindowFacts facts_value;
  bool above = false;
  bool passthrough = false;
  InputTime focus_time;                       // of the last focus request
  std::map<std::string, std::string> refuse;  // operation -> the window layer's refusal
  std::vector<std::pair<std::string, std::string>> received;  // events the page got
  bool page_throws = false;                                   // handing an event to the page throws

 private:
  // An entry for op becomes an error Outcome carrying the entry's text; no entry means the
  // operation goes ahead.
  std::optional<Outcome> refusal(const std::string& op) {
    if (auto it = refuse.find(op); it != refuse.end()) return Outcome::error(it->second);
    return std::nullopt;
  }
  Outcome record(const std::string& what) {
    journal_->push_back(what + " " + window_config.label);
    return Outcome::ok();
  }
  std::vector<std::string>* journal_;
};

// Runs the "loop" synchronously: on_ready, then whatever the test queued, until exit.
class FakeShell final : public WebViewShell {
 public:
  // on_ready runs first, then queued steps in order; a step that calls request_exit clears
  // running_, so the remaining steps are skipped. Returns exit_code, which stays 0 unless
  // request_exit changed it.
  int run(std::function<void()> on_ready) override {
    journal.push_back("loop started");
    running_ = true;
    on_ready();
    for (auto& step : after_ready) {
      if (!running_) break;
      step();
    }
    running_ = false;
    return exit_code;
  }

  Result<Window*> create_window(const WindowConfig& window_config) override {
    journal.push_back("create " + window_config.label);
    // The create line is journaled before this check, so a forced failure still shows "create
    // <label>" in the journal.
    if (auto it = create_failures.find(window_config.label); it != create_failures.end()) {
      return Result<Window*>::error(it->second);
    }
    // std::list keeps element addresses stable as windows are added, so pointers returned earlier
    // stay valid.
    auto& window = windows.emplace_back(window_config, &journal);
    // A window configured as visible is shown at once, journaling "show <label>" right after
    // "create <label>".
    if (window_config.visible) (void)window.show();
    return static_cast<Window*>(&window);
  }

  // Returns the first window with a matching label; duplicate labels are accepted by
  // create_window, so later duplicates are never found here.
  Window* find_window(std::string_view label) override {
    for (auto& window : windows) {
      if (window.label() == label) return &window;
    }
    return nullptr;
  }

  void set_window_event_handler(WindowEventHandler h) override { handler = std::move(h); }
  void set_page_call_handler(PageCallHandler h) override { page_handler = std::move(h); }

  // A call from the page of `label`, as the platform would deliver it. The reply lands in
  // `last_reply` as "ok <json>" or "error <text>".
  void page_call(const std::string& label, const std::string& message) {
    // Reset first, so a handler that calls neither reply leaves "<no reply>" rather than the
    // previous answer.
    last_reply = "<no reply>";
    page_handler(*find_window(label), message,
                 PageReply{[this](const std::string& json) { last_reply = "ok " + json; },
                           [this](const std::string& error) { last_reply = "error " + error; }});
  }

  bool request_exit(int code) override {
    journal.push_back("exit " + std::to_string(code));
    // A call made while no loop runs is still journaled, but it returns false and leaves exit_code
    // unchanged.
    if (!running_) return false;
    exit_code = code;
    running_ = false;
    return true;
  }

  // Delivers a window event as the platform would, on the loop thread.
  void send(const std::string& label, WindowEvent event) { handler(*find_window(label), event); }

  std::vector<std::string> journal;
  std::map<std::string, std::string> create_failures;
  std::vector<std::function<void()>> after_ready;
  std::list<FakeWindow> windows;
  WindowEventHandler handler;
  PageCallHandler page_handler;
  std::string last_reply;
  int exit_code = 0;

 private:
  bool running_ = false;
};

}  // namespace quillet::testing
