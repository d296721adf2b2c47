#include "commands/window_events.h"

#include <gtest/gtest.h>

#include "fakes/fake_shell.h"
#include "fakes/fake_user_dirs.h"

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
    testing::FakeShell shell;
    testing::FakeUserDirs dirs(std::nullopt);
    Application app(shell_config(), {shell, dirs});
    for (const auto& spec : shell_config().windows) (void)shell.create_window(spec);
    auto& window = *shell.find_window(c.label);
    (void)window.show();
    handle_window_event(app, window, c.event);
    EXPECT_EQ(window.is_visible().value(), c.visible_after) << c.label;
  }
}

}  // namespace
}  // namespace quillet
