#include "commands/window_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/host_rig.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Sent = testing::FakePageEvents::Sent;

class WindowEvents : public ::testing::Test {
 protected:
  testing::HostRig rig;
  WindowEventRules rules{rig.events, rig.pin_state, rig.requests};
};

TEST_F(WindowEvents, OnlyACloseRequestOrTheQuickEntrysFocusLossHides) {
  struct Case {
    const char* label;
    WindowEvent event;
    bool visible_after;
  };
  const Case cases[] = {
      {"main", WindowEvent::CloseRequested, false}, {"entry", WindowEvent::CloseRequested, false},
      {"main", WindowEvent::FocusGained, true},     {"main", WindowEvent::FocusLost, true},
      {"entry", WindowEvent::FocusGained, true},    {"entry", WindowEvent::FocusLost, false},
      {"main", WindowEvent::PageLost, true},        {"entry", WindowEvent::PageLoading, true},
  };
  for (const auto& c : cases) {
    auto& window = rig.window(c.label);
    window.visible = true;
    rules.handle(window, c.event);
    EXPECT_EQ(window.visible, c.visible_after) << c.label << " " << int(c.event);
  }
}

TEST_F(WindowEvents, TheQuickEntryLosingFocusHidesItAndTheBoardReloads) {
  auto& entry = rig.window("entry");
  entry.visible = true;
  rules.handle(entry, WindowEvent::FocusLost);
  EXPECT_FALSE(entry.visible);
  EXPECT_THAT(rig.events.sent, ElementsAre(Sent{"main", "tasks-changed", "null"}));
}

TEST_F(WindowEvents, TheBoardLosingFocusGoesDownOnlyWhenPinnedToTheDesktop) {
  struct Case {
    const char* pin;
    bool pushed;
  };
  for (const Case c :
       {Case{"", false}, Case{"top", false}, Case{"Desktop", false}, Case{"desktop", true}}) {
    rig.pin_state.set(c.pin);
    rig.shell.journal.clear();
    rules.handle(rig.board(), WindowEvent::FocusLost);
    EXPECT_EQ(rig.shell.journal,
              c.pushed ? std::vector<std::string>{"lower main"} : std::vector<std::string>{})
        << c.pin;
  }
  EXPECT_THAT(rig.events.sent, IsEmpty());
}

}  // namespace
}  // namespace quillet
