#include "pin/hover_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/wait_for.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;

constexpr PixelRect kBoard{100, 50, 340, 540};

TEST(TitleStrip, BothEndsCount) {
  struct Case {
    PixelPoint p;
    bool inside;
  };
  const Case cases[] = {
      {{100, 50}, true}, {{440, 94}, true},  {{270, 94}, true},  {{270, 95}, false},
      {{99, 60}, false}, {{441, 60}, false}, {{270, 49}, false}, {{440, 95}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_title_strip(c.p, kBoard), c.inside) << c.p.x << "," << c.p.y;
  }
}

TEST(TitleStrip, CoversTheSameLogicalHeightAtEveryScale) {
  // The board of 340 x 540 logical pixels at (100, 50), as the system reports it at each scale.
  struct Case {
    double scale;
    int y;  // physical rows below the frame's top
    bool inside;
  };
  const Case cases[] = {
      {1, 44, true},
      {1, 45, false},
      // Doubled: the 👻 button's lower half (logical rows 23 to 35) lies at physical 46 to 70.
      {2, 60, true},
      {2, 88, true},
      {2, 89, false},
      {1.5, 66, true},
      {1.5, 67, false},
      // No usable scale from the system: as at scale 1.
      {0, 44, true},
      {0, 45, false},
      {-2, 45, false},
  };
  for (const auto& c : cases) {
    const double size = c.scale > 0 ? c.scale : 1;  // a real window, whatever the scale says
    const PixelRect frame{static_cast<int>(100 * size), static_cast<int>(50 * size),
                          static_cast<int>(340 * size), static_cast<int>(540 * size)};
    const PixelPoint p{frame.x + 10, frame.y + c.y};
    EXPECT_EQ(in_title_strip(p, frame, c.scale), c.inside) << c.scale << " at " << c.y;
  }
}

// Drives the watcher on the test's thread: each pause moves to the next scripted pointer, and the
// script's end switches click-through off.
class Watcher : public ::testing::Test {
 protected:
  void run(std::deque<std::optional<PixelPoint>> script) {
    flags.click_through_enabled = true;
    flags.hover_watcher_running = true;
    auto next = [&] {
      if (script.empty()) {
        flags.click_through_enabled = false;
        return;
      }
      probes.set(script.front(), frame);
      script.pop_front();
    };
    next();
    HoverWatcherDeps deps;
    deps.flags = &flags;
    deps.request_passthrough = [&](bool on) {
      requests.push_back(on);
      if (on_request) on_request();
    };
    deps.pause = [&](std::chrono::milliseconds period) {
      EXPECT_EQ(period, std::chrono::milliseconds(80));
      next();
    };
    run_hover_watcher(deps, *probes.for_window(dummy)());
  }

  ClickThroughFlags flags;
  testing::FakePointerProbes probes;
  std::optional<PixelRect> frame = kBoard;
  std::vector<bool> requests;  // pass-through asked for, in order
  std::function<void()> on_request;
  std::vector<std::string> journal;
  testing::FakeWindow dummy{WindowConfig{}, &journal};
};

TEST_F(Watcher, RequestsOnlyWhenThePointerCrossesTheStripsBorder) {
  const PixelPoint strip{200, 60}, away{200, 300};
  run({strip, strip, away, away, away, strip, away});
  // Taken at once (pointer on the button), passes through when it leaves, taken back on return;
  // the end step makes the board take the mouse for good.
  EXPECT_THAT(requests, ElementsAre(false, true, false, true, false));
  EXPECT_FALSE(flags.hover_watcher_running);
}

TEST_F(Watcher, ReadsTheBoardsScaleFromTheProbe) {
  // Doubled: the board at (200, 100) physical, the pointer on the lower half of the 👻 button.
  probes.set_scale(2);
  frame = PixelRect{200, 100, 680, 1080};
  const PixelPoint button_lower_half{770, 160}, body{770, 600};
  run({button_lower_half, body, button_lower_half});
  EXPECT_THAT(requests, ElementsAre(false, true, false, false));
}

TEST_F(Watcher, PointerAwayFromTheStartMakesOneRequestThenRests) {
  run({PixelPoint{200, 300}, PixelPoint{210, 310}, PixelPoint{220, 320}});
  EXPECT_THAT(requests, ElementsAre(false));  // only the end step
}

TEST_F(Watcher, AFailedLookupCountsAsAway) {
  frame = std::nullopt;
  run({PixelPoint{200, 60}, PixelPoint{200, 60}});
  EXPECT_THAT(requests, ElementsAre(false));
  frame = kBoard;
  requests.clear();
  run({PixelPoint{200, 60}, std::nullopt, PixelPoint{200, 60}});
  EXPECT_THAT(requests, ElementsAre(false, true, false, false));
}

TEST_F(Watcher, OffBeforeItStartsOnlyRunsTheEndStep) {
  flags.hover_watcher_running = true;
  HoverWatcherDeps deps;
  deps.flags = &flags;
  deps.request_passthrough = [&](bool on) { requests.push_back(on); };
  deps.pause = [](std::chrono::milliseconds) { FAIL() << "no poll expected"; };
  run_hover_watcher(deps, *probes.for_window(dummy)());
  EXPECT_THAT(requests, ElementsAre(false));
  EXPECT_EQ(probes.polls(), 0);
  EXPECT_FALSE(flags.hover_watcher_running);
}

TEST_F(Watcher, ASwitchOnWhileEndingKeepsOneWatcherRunning) {
  // While the watcher runs its end step, click-through comes back on; the switch-on finds a
  // watcher still running and starts none.
  int ends = 0;
  bool refused_second_watcher = false;
  on_request = [&] {
    if (flags.click_through_enabled || ends++ > 0) return;
    flags.click_through_enabled = true;
    refused_second_watcher = flags.hover_watcher_running.exchange(true);
    // Then the pointer rests away from the strip, and later click-through ends for good.
    probes.set(PixelPoint{200, 300}, kBoard);
  };
  int polls_after_restart = 0;
  flags.click_through_enabled = true;
  flags.hover_watcher_running = true;
  probes.set(PixelPoint{200, 60}, kBoard);
  HoverWatcherDeps deps;
  deps.flags = &flags;
  deps.request_passthrough = [&](bool on) {
    requests.push_back(on);
    on_request();
  };
  deps.pause = [&](std::chrono::milliseconds) {
    if (ends == 0 || ++polls_after_restart == 3) flags.click_through_enabled = false;
  };
  run_hover_watcher(deps, *probes.for_window(dummy)());
  EXPECT_TRUE(refused_second_watcher);
  // Taken (pointer on strip), end step, then the same thread carries on: the pointer is away,
  // so pass-through is back on at once; finally the second end step.
  EXPECT_THAT(requests, ElementsAre(false, false, true, false));
  EXPECT_FALSE(flags.hover_watcher_running);
}

class HoverWatcherThread : public ::testing::Test {
 protected:
  HoverWatcherThread() { probes.set(PixelPoint{200, 300}, kBoard); }

  // Counts the probes opened and the threads they were opened on.
  PointerProbeFactory counting_factory() {
    return [&, inner = probes.for_window(dummy)] {
      ++opened;
      opened_on = std::this_thread::get_id();
      return inner();
    };
  }
  HoverWatcherDeps deps() {
    HoverWatcherDeps d;
    d.request_passthrough = [&](bool) { ++requested; };
    d.pause = [](std::chrono::milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    return d;
  }

  ClickThroughFlags flags;
  testing::FakePointerProbes probes;
  std::vector<std::string> journal;
  testing::FakeWindow dummy{WindowConfig{}, &journal};
  std::atomic<int> opened{0};
  std::thread::id opened_on;
  std::atomic<int> requested{0};
  HoverWatcher watcher{flags};
};

TEST_F(HoverWatcherThread, StartsOneThreadAtATimeAndWaitsForItAtTheEnd) {
  flags.click_through_enabled = true;
  ASSERT_TRUE(watcher.start(counting_factory(), deps()).is_ok());
  ASSERT_TRUE(watcher.start(counting_factory(), deps()).is_ok());
  ASSERT_TRUE(testing::wait_for([&] { return probes.polls() >= 5; }));
  watcher.stop_and_wait();
  EXPECT_FALSE(flags.hover_watcher_running);
  EXPECT_EQ(opened, 1);
  // Opened before the thread started; the watcher's thread only uses it.
  EXPECT_EQ(opened_on, std::this_thread::get_id());
  // Pointer resting away from the strip: no traffic but the end step.
  EXPECT_EQ(requested, 1);
}

TEST_F(HoverWatcherThread, NoProbeMeansNoWatcherAndAnError) {
  flags.click_through_enabled = true;
  probes.set_unreachable(true);
  const auto started = watcher.start(counting_factory(), deps());
  ASSERT_FALSE(started.is_ok());
  EXPECT_EQ(started.message(), "click-through: cannot watch the pointer");
  EXPECT_FALSE(flags.hover_watcher_running);
  EXPECT_EQ(requested, 0);

  // The next start, with the window system back, runs a watcher.
  probes.set_unreachable(false);
  ASSERT_TRUE(watcher.start(counting_factory(), deps()).is_ok());
  EXPECT_TRUE(flags.hover_watcher_running);
  ASSERT_TRUE(testing::wait_for([&] { return probes.polls() >= 1; }));
  watcher.stop_and_wait();
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace quillet
