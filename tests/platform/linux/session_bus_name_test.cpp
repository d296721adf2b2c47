/*
 * Tests that SessionBusName gives out the single-copy claim by owning one well-known name on a
 * private dbus-daemon. The first connection gets Claimed, a second gets HeldByAnother, and the
 * name is free again once its owner's connection closes. Each test makes its own bus and
 * connections, so nothing carries over between tests. Every claim goes through `claimed`, which
 * calls claim and turns the default main loop until a final answer comes. With no connection, or
 * with one already closed, the claim still succeeds, and one line about it goes to standard error.
 */
#include "platform/linux/session_bus_name.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/private_bus.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr const char* kName = "com.quillhaus.app";

// The lock's final answer, the loop turned until it comes.
CopyClaim claimed(SingleCopyLock& lock) {
  // Unanswered callbacks are skipped, so only a final answer fills this and ends the spin below.
  std::optional<CopyClaim> answer;
  lock.claim([&](CopyClaim claim) {
    if (claim != CopyClaim::Unanswered) answer = claim;
  });
  // Throwing here makes a hung claim fail the test instead of reading an empty optional.
  if (!testing::spin_until([&] { return answer.has_value(); }, 30s)) {
    throw std::runtime_error("the claim was never answered");
  }
  return *answer;
}

TEST(SessionBusNameTest, TheFirstCopyHoldsTheNameAndASecondFindsItTaken) {
  testing::PrivateBus bus;
  auto first_bus = bus.connect();
  auto second_bus = bus.connect();
  SessionBusName first(first_bus.get(), kName);
  SessionBusName second(second_bus.get(), kName);
  EXPECT_EQ(claimed(first), CopyClaim::Claimed);
  EXPECT_EQ(claimed(second), CopyClaim::HeldByAnother);
  EXPECT_EQ(claimed(first), CopyClaim::Claimed) << "the first copy is unaffected";
  // Asking again still gets HeldByAnother, not Claimed, so the second copy was not left waiting in
  // the bus's queue for the name.
  EXPECT_EQ(claimed(second), CopyClaim::HeldByAnother) << "never queued for the name";
}

TEST(SessionBusNameTest, TheNameIsFreeAgainOnceTheFirstCopyIsGone) {
  testing::PrivateBus bus;
  auto later_bus = bus.connect();
  {
    auto first_bus = bus.connect();
    SessionBusName first(first_bus.get(), kName);
    ASSERT_EQ(claimed(first), CopyClaim::Claimed);
    // Closing the first connection is what lets the bus drop the name; the SessionBusName object
    // itself is destroyed only at the closing brace.
    g_dbus_connection_close_sync(first_bus.get(), nullptr, nullptr);
  }
  SessionBusName later(later_bus.get(), kName);
  // The bus lets go of a closed connection's names on its own time.
  CopyClaim claim = CopyClaim::HeldByAnother;
  // Up to 100 attempts 20 ms apart, about two seconds plus each claim's own time, for the bus to
  // release the name.
  for (int i = 0; i < 100 && claim != CopyClaim::Claimed; ++i) {
    claim = claimed(later);
    if (claim != CopyClaim::Claimed) g_usleep(20000);
  }
  EXPECT_EQ(claim, CopyClaim::Claimed);
}

TEST(SessionBusNameTest, WithoutABusTheProgramGoesOnAndSaysSoOnce) {
  SessionBusName alone(nullptr, kName, "no address given");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claimed(alone), CopyClaim::Claimed);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("no address given"));
  EXPECT_THAT(said, HasSubstr(kName));
  // Exactly one newline: the message was written once, as a single line.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST(SessionBusNameTest, ABusThatHasGoneAwayCountsAsNoBus) {
  testing::PrivateBus bus;
  auto connection = bus.connect();
  // Keeps the closing of this connection from ending the test process.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  SessionBusName name(connection.get(), kName);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claimed(name), CopyClaim::Claimed);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("another copy would go unnoticed"));
}

}  // namespace
}  // namespace quillet
