/*
 * Checks WindowEventRules, which decides from the window's label, the event and the stored pin
 * mode whether to hide or lower a window, and which never sends page events.
 */
#include "commands/window_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/host_rig.h"

namespace quillet {
namespace {

using ::testing::IsEmpty;

class WindowEvents : public ::testing::Test {
 protected:
  testing::HostRig rig;
  WindowEventRules rules{rig.pin_state, rig.requests};
};

// Each case starts from a visible window. Only a close request on either window, or focus loss on
// the entry, hides it.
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

// The quick entry tells the board of a save itself; the host asking as well reloaded it twice.
TEST_F(WindowEvents, NoWindowEventSendsThePagesAnything) {
  // Every event on both windows, including PlaceChanged, leaves the event list empty.
  for (const char* label : {"main", "entry"}) {
    for (const WindowEvent event :
         {WindowEvent::CloseRequested, WindowEvent::FocusGained, WindowEvent::FocusLost,
          WindowEvent::PageLost, WindowEvent::PageLoading, WindowEvent::PlaceChanged}) {
      auto& window = rig.window(label);
      window.visible = true;
      rules.handle(window, event);
      EXPECT_THAT(rig.events.sent, IsEmpty()) << label << " " << int(event);
    }
  }
}

// The pin mode is matched case-sensitively, so Desktop does not lower the board. Only desktop
// does, with a single lower request.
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
