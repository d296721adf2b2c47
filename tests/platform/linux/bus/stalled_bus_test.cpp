// A session bus that took the connection and then answers nothing, as a hung daemon does: nothing
// may wait for it on the event-loop thread, and each part decides within its own bounded time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "fakes/fake_hotkey_backend.h"
#include "platform/linux/bus/session_bus_name.h"
#include "platform/linux/bus_round_trip.h"
#include "platform/linux/hotkeys/hotkey_choice.h"
#include "platform/linux/private_bus.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

using testing::bus_round_trip;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::outlast;
using testing::spin_until;
using namespace std::chrono_literals;

constexpr auto kBusDeadline = 30s;
// Less than the 25 s GDBus gives a call of its own: a part that called the silent bus and waited
// for the answer would take longer than this.
constexpr auto kAtOnce = 10s;

constexpr const char* kAppBusName = "com.quillhaus.app";
const KeyCombination kQuickKeys{kHotkeyControl | kHotkeyShift, "Space", "Ctrl+Shift+Space"};
const KeyCombination kBoardKeys{kHotkeyControl | kHotkeyShift, "B", "Ctrl+Shift+B"};

// Counts the turns of the event loop's ticks: a loop held up by a blocking call counts none.
class Heartbeat {
 public:
  Heartbeat()
      : source_(g_timeout_add(
            10,
            [](gpointer beats) {
              ++*static_cast<int*>(beats);
              return gboolean(G_SOURCE_CONTINUE);
            },
            &beats_)) {}
  ~Heartbeat() { g_source_remove(source_); }
  int beats() const { return beats_; }

 private:
  int beats_ = 0;
  guint source_;
};

class StalledBusTest : public ::testing::Test {
 protected:
  testing::PrivateBus bus;
  GObjectPtr<GDBusConnection> ours = bus.connect();
};

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(StalledBusTest, TheClaimGoesOnMeanwhileAndTheBusHasTheLastWordWhenItWakes) {
  struct Case {
    const char* name;
    bool first_holds;
    CopyClaim last_word;
  };
  const Case cases[] = {
      {"another copy holds the name", true, CopyClaim::HeldByAnother},
      {"nobody holds the name", false, CopyClaim::Claimed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PrivateBus fresh;
    auto holder = fresh.connect();
    auto mine = fresh.connect();
    SessionBusName held(holder.get(), kAppBusName);
    if (c.first_holds) {
      std::optional<CopyClaim> answer;
      held.claim([&](CopyClaim claim) { answer = claim; });
      ASSERT_TRUE(spin_until([&] { return answer.has_value(); }, kBusDeadline));
      ASSERT_EQ(*answer, CopyClaim::Claimed);
    }
    SessionBusName name(mine.get(), kAppBusName, {}, {100ms, 60s});
    std::vector<CopyClaim> answers;
    Heartbeat heart;
    fresh.pause();
    const auto asked = std::chrono::steady_clock::now();
    name.claim([&](CopyClaim claim) { answers.push_back(claim); });
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kAtOnce) << "the claim waits for nothing";
    const bool went_on = spin_until([&] { return !answers.empty(); }, kBusDeadline);
    const int beats = heart.beats();
    fresh.resume();
    ASSERT_TRUE(went_on);
    EXPECT_THAT(answers, ElementsAre(CopyClaim::Unanswered));
    EXPECT_GT(beats, 0) << "the loop turned while the bus said nothing";
    ASSERT_TRUE(spin_until([&] { return answers.size() == 2; }, kBusDeadline));
    EXPECT_THAT(answers, ElementsAre(CopyClaim::Unanswered, c.last_word));
  }
}

TEST_F(StalledBusTest, ABusSilentPastTheLimitCountsAsNoBusSaidOnce) {
  SessionBusName name(ours.get(), kAppBusName, {}, {100ms, 400ms});
  std::vector<CopyClaim> answers;
  bus.pause();
  ::testing::internal::CaptureStderr();
  name.claim([&](CopyClaim claim) { answers.push_back(claim); });
  const bool ended = spin_until([&] { return answers.size() == 2; }, kBusDeadline);
  bus.resume();
  // The bus's late answer to the claim comes before the answer to this.
  const bool late_heard = bus_round_trip(ours.get(), kBusDeadline);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(late_heard);
  EXPECT_THAT(answers, ElementsAre(CopyClaim::Unanswered, CopyClaim::Claimed))
      << "the bus's late answer is not heard";
  EXPECT_THAT(said, HasSubstr("another copy would go unnoticed"));
  EXPECT_EQ(line_count(said), 1u) << said;
}

TEST_F(StalledBusTest, AClaimPendingWhenTheProgramEndsHearsNothingLater) {
  int answers = 0;
  auto name = std::make_unique<SessionBusName>(ours.get(), kAppBusName, std::string{},
                                               SessionBusName::Waits{50ms, 60s});
  bus.pause();
  name->claim([&](CopyClaim) { ++answers; });
  name.reset();
  bus.resume();
  // The bus's reply to the cancelled request, and the timers, find nobody.
  ASSERT_TRUE(bus_round_trip(ours.get(), kBusDeadline));
  ASSERT_TRUE(outlast(50ms));
  EXPECT_EQ(answers, 0);
}

// The keys' choice asks the portal and must never wait for it on the event-loop thread.
TEST_F(StalledBusTest, TheKeysGoToTheXGrabWhenTheBusSaysNothingInTime) {
  auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
  auto& x = *x_grab;
  bus.pause();
  ::testing::internal::CaptureStderr();
  Heartbeat heart;
  const auto asked = std::chrono::steady_clock::now();
  ChosenHotkeys chosen(std::move(x_grab), std::make_unique<SessionBus>(ours.get()),
                       "com.quillhaus.app", {{"show_quick_entry", kQuickKeys, "Quick entry"}},
                       300ms);
  EXPECT_TRUE(chosen.grab(kQuickKeys).is_ok());
  EXPECT_TRUE(chosen.grab(kBoardKeys).is_ok());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kAtOnce) << "the choice waits for nothing";
  EXPECT_TRUE(x.attempts.empty()) << "held until the choice is made";
  const bool moved = spin_until([&] { return x.attempts.size() == 2; }, kBusDeadline);
  const int beats = heart.beats();
  bus.resume();
  // The bus's late answers come before the answer to this.
  const bool late_heard = bus_round_trip(ours.get(), kBusDeadline);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(moved) << said;
  ASSERT_TRUE(late_heard);
  EXPECT_GT(beats, 0);
  EXPECT_THAT(x.attempts, ElementsAre("Ctrl+Shift+Space", "Ctrl+Shift+B"));
  EXPECT_THAT(said, HasSubstr("no desktop portal offers global shortcuts"));
  EXPECT_EQ(line_count(said), 1u) << said;
  EXPECT_TRUE(chosen.grab(kQuickKeys).is_ok());
  EXPECT_EQ(x.attempts.size(), 3u) << "chosen once, the X grab takes what comes next at once";
}

TEST_F(StalledBusTest, KeysChosenWhileTheProgramEndsHearNothingLater) {
  bus.pause();
  ::testing::internal::CaptureStderr();
  {
    ChosenHotkeys chosen(std::make_unique<testing::FakeHotkeyBackend>(),
                         std::make_unique<SessionBus>(ours.get()), "com.quillhaus.app",
                         {{"show_quick_entry", kQuickKeys, "Quick entry"}}, 100ms);
    EXPECT_TRUE(chosen.grab(kQuickKeys).is_ok());
  }
  bus.resume();
  // The bus's late answers, and the choice's timer, find nobody.
  const bool late_heard = bus_round_trip(ours.get(), kBusDeadline) && outlast(100ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(late_heard);
}

}  // namespace
}  // namespace quillet
