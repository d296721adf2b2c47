#include "commands/window_events.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform_services.h"

namespace quillet {
namespace {

TEST(WindowEvents, OnlyACloseRequestChangesVisibility) {
  struct Case {
    const char* label;
    WindowEvent event;
    bool visible_after;
  };
  const Case cases[] = {
      {"main", WindowEvent::CloseRequested, false},
      {"entry", WindowEvent::CloseRequested, false},
      {"main", WindowEvent::FocusGained, true},
      {"main", WindowEvent::FocusLost, true},
  };
  for (const auto& c : cases) {
    testing::FakePlatformServices fakes;
    auto& shell = fakes.shell;
    Application app(shell_config(), fakes.services());
    for (const auto& window_spec : shell_config().windows) (void)shell.create_window(window_spec);
    auto& window = *shell.find_window(c.label);
    (void)window.show();
    handle_window_event(app, window, c.event);
    EXPECT_EQ(window.is_visible().value(), c.visible_after) << c.label;
  }
}

}  // namespace
}  // namespace quillet
