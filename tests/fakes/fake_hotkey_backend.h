#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"

namespace quillet::testing {

// Grabs recorded by their text; a refusal set per text; reports sent by the test.
class FakeHotkeyBackend final : public HotkeyBackend {
 public:
  Outcome grab(const KeyCombination& combination) override {
    attempts.push_back(combination.text);
    if (auto it = refuse.find(combination.text); it != refuse.end()) {
      return Outcome::error(it->second);
    }
    grabbed.push_back(combination);
    return Outcome::ok();
  }
  void set_listener(HotkeyListener l) override { listener = std::move(l); }

  // A report from the system of the keys of `combination`.
  void report(const KeyCombination& combination, HotkeyState state, InputTime when = {}) {
    listener(combination, state, when);
  }
  // A report of the grab of `text`, as it was grabbed.
  void report(const std::string& text, HotkeyState state, InputTime when = {}) {
    for (const auto& combination : grabbed) {
      if (combination.text == text) return report(combination, state, when);
    }
    throw std::logic_error("never grabbed: " + text);
  }

  std::vector<std::string> attempts;
  std::vector<KeyCombination> grabbed;
  std::map<std::string, std::string> refuse;  // text -> the backend's error
  HotkeyListener listener;
};

}  // namespace quillet::testing
