/*
 * Checks SessionBusName's one-copy claim on a private bus: a second connection finds the name held
 * and is not queued for it, the name is free again after the holder's connection closes, and a
 * null or closed bus still counts as Claimed after one line on standard error. claimed runs each
 * claim to its final answer by turning the loop.
 */
#include "platform/linux/bus/session_bus_name.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/bus_round_trip.h"
#include "platform/linux/private_bus.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr const char* kAppName = "com.quillhaus.app";

// The lock's final answer, the loop turned until it comes.
CopyClaim claimed(SingleCopyLock& lock) {
  std::optional<CopyClaim> answer;
  lock.claim([&](CopyClaim claim) {
    if (claim != CopyClaim::Unanswered) answer = claim;
  });
  // Throwing stops the test instead of reading an empty answer after 30 seconds.
  if (!testing::spin_until([&] { return answer.has_value(); }, 30s)) {
    throw std::runtime_error("the claim was never answered");
  }
  return *answer;
}

TEST(SessionBusNameTest, TheFirstCopyHoldsTheNameAndASecondFindsItTaken) {
  testing::PrivateBus bus;
  auto first_bus = bus.connect();
  auto second_bus = bus.connect();
  SessionBusName first(first_bus.get(), kAppName);
  SessionBusName second(second_bus.get(), kAppName);
  EXPECT_EQ(claimed(first), CopyClaim::Claimed);
  EXPECT_EQ(claimed(second), CopyClaim::HeldByAnother);
  EXPECT_EQ(claimed(first), CopyClaim::Claimed) << "the first copy is unaffected";
  // A second claim still finds the name held, so the first refusal did not leave this copy waiting
  // in line for it.
  EXPECT_EQ(claimed(second), CopyClaim::HeldByAnother) << "never queued for the name";
}

TEST(SessionBusNameTest, TheNameIsFreeAgainOnceTheFirstCopyIsGone) {
  testing::PrivateBus bus;
  auto later_bus = bus.connect();
  // The bus lets go of a closed connection's names on its own time, and then says so.
  bool let_go = false;
  const guint watch = g_dbus_connection_signal_subscribe(
      later_bus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kAppName, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
         gpointer flag) {
        const gchar* new_owner = nullptr;
        g_variant_get(args, "(&s&s&s)", nullptr, nullptr, &new_owner);
        // The third argument is the new owner; an empty one means the name was released.
        if (*new_owner == '\0') *static_cast<bool*>(flag) = true;
      },
      &let_go, nullptr);
  // The match is in place before the name can go.
  ASSERT_TRUE(testing::bus_round_trip(later_bus.get(), 30s));
  {
    auto first_bus = bus.connect();
    SessionBusName first(first_bus.get(), kAppName);
    ASSERT_EQ(claimed(first), CopyClaim::Claimed);
    // The name is not free yet when this returns, which is why the test waits for the signal
    // below.
    g_dbus_connection_close_sync(first_bus.get(), nullptr, nullptr);
  }
  const bool released = testing::spin_until([&] { return let_go; }, 30s);
  // Unsubscribe before asserting so a failure cannot leave the callback pointing at let_go once it
  // goes out of scope.
  g_dbus_connection_signal_unsubscribe(later_bus.get(), watch);
  ASSERT_TRUE(released);
  SessionBusName later(later_bus.get(), kAppName);
  EXPECT_EQ(claimed(later), CopyClaim::Claimed);
}

TEST(SessionBusNameTest, WithoutABusTheProgramGoesOnAndSaysSoOnce) {
  SessionBusName alone(nullptr, kAppName, "no address given");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claimed(alone), CopyClaim::Claimed);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("no address given"));
  EXPECT_THAT(said, HasSubstr(kAppName));
  // Exactly one newline: the message is said once, not once per step of the claim.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST(SessionBusNameTest, ABusThatHasGoneAwayCountsAsNoBus) {
  testing::PrivateBus bus;
  auto connection = bus.connect();
  // Without this, closing a connection with exit-on-close set would end the test process.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  SessionBusName name(connection.get(), kAppName);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claimed(name), CopyClaim::Claimed);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("another copy would go unnoticed"));
}

}  // namespace
}  // namespace quillet
