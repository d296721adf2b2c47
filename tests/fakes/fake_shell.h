#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/web_view_shell.h"

namespace quillet::testing {

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(const WindowSpec& spec, std::vector<std::string>* journal)
      : spec(spec), journal_(journal) {}

  const std::string& label() const override { return spec.label; }
  Outcome show() override {
    journal_->push_back("show " + spec.label);
    visible = true;
    return Outcome::ok();
  }
  Outcome hide() override {
    journal_->push_back("hide " + spec.label);
    visible = false;
    return Outcome::ok();
  }
  Result<bool> is_visible() const override { return visible; }

  WindowSpec spec;
  bool visible = false;

 private:
  std::vector<std::string>* journal_;
};

// Runs the "loop" synchronously: on_ready, then whatever the test queued, until exit.
class FakeShell final : public WebViewShell {
 public:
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

  Result<Window*> create_window(const WindowSpec& spec) override {
    journal.push_back("create " + spec.label);
    if (auto it = create_failures.find(spec.label); it != create_failures.end()) {
      return Result<Window*>::error(it->second);
    }
    auto& window = windows.emplace_back(spec, &journal);
    if (spec.visible) (void)window.show();
    return static_cast<Window*>(&window);
  }

  Window* find_window(std::string_view label) override {
    for (auto& window : windows) {
      if (window.label() == label) return &window;
    }
    return nullptr;
  }

  void set_window_event_handler(WindowEventHandler h) override { handler = std::move(h); }

  bool request_exit(int code) override {
    journal.push_back("exit " + std::to_string(code));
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
  int exit_code = 0;

 private:
  bool running_ = false;
};

}  // namespace quillet::testing
