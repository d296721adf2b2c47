#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/host_actions.h"

namespace quillet::testing {

// Names every action run, in order; `also` runs after each, to look at the state then.
class FakeHostActions final : public HostActions {
 public:
  void toggle_board() override { ran("toggle_board"); }
  void show_quick_entry() override { ran("show_quick_entry"); }
  void restore_interaction() override { ran("restore_interaction"); }
  void quit_app() override { ran("quit_app"); }
  void toggle_autostart() override { ran("toggle_autostart"); }

  std::vector<std::string> calls;
  std::function<void(const std::string&)> also;

 private:
  void ran(const std::string& name) {
    calls.push_back(name);
    if (also) also(name);
  }
};

}  // namespace quillet::testing
