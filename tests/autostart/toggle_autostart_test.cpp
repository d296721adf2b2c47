/*
 * Checks the start-on-login toggle against a fake that records each call it gets. Every row sets
 * the fake's starting state and which of its operations fail, runs the toggle once, then compares
 * the calls made and the state left behind.
 */
#include <gtest/gtest.h>

#include "autostart/autostart_service.h"
#include "fakes/fake_autostart.h"

namespace quillet {
namespace {

using testing::FakeAutostart;

TEST(ToggleAutostart, FlipsTheStateAndSwallowsFailures) {
  struct Row {
    const char* name;
    bool enabled;
    bool query_fails;
    bool write_fails;
    std::vector<std::string> calls;
    bool enabled_after;
  };
  // The toggle always queries first. A failed query counts as off, so the third row enables
  // although the fake starts on. When writes fail the state stays as it was, and the toggle still
  // returns normally.
  const Row rows[] = {
      {"on: disables", true, false, false, {"query", "disable"}, false},
      {"off: enables", false, false, false, {"query", "enable"}, true},
      {"query fails: enables", true, true, false, {"query", "enable"}, true},
      {"disable fails: stays on", true, false, true, {"query", "disable"}, true},
      {"enable fails: stays off", false, false, true, {"query", "enable"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeAutostart autostart;
    autostart.enabled = row.enabled;
    if (row.query_fails) autostart.query_error = "cannot read";
    // Both writes fail together, so one flag covers whichever write the toggle picks.
    if (row.write_fails) autostart.enable_error = autostart.disable_error = "cannot write";
    toggle_autostart(autostart);
    EXPECT_EQ(autostart.calls, row.calls);
    EXPECT_EQ(autostart.enabled, row.enabled_after);
  }
}

}  // namespace
}  // namespace quillet
