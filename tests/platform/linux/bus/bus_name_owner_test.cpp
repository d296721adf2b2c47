/*
 * Checks that bus_name_has_owner, asked on a second connection, sees a name only once another
 * connection's SessionBusName has claimed it, sees no other name, and answers false instead of
 * failing on a closed connection. The claim's callback can first report Unanswered, so the test
 * waits for the first other answer.
 */
#include "platform/linux/bus/bus_name_owner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/linux/private_bus.h"
#include "platform/linux/bus/session_bus_name.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kName = "com.quillhaus.app";

TEST(BusNameOwnerTest, SeesTheRunningCopysNameFromAnotherConnection) {
  testing::PrivateBus bus;
  auto program_bus = bus.connect();
  auto command_bus = bus.connect();
  EXPECT_FALSE(bus_name_has_owner(command_bus.get(), kName));
  SessionBusName program(program_bus.get(), kName);
  std::optional<CopyClaim> answer;
  program.claim([&](CopyClaim claim) {
    // Unanswered is only an interim report; wait for the final one.
    if (claim != CopyClaim::Unanswered) answer = claim;
  });
  ASSERT_TRUE(testing::spin_until([&] { return answer.has_value(); }, 30s));
  ASSERT_EQ(*answer, CopyClaim::Claimed);
  EXPECT_TRUE(bus_name_has_owner(command_bus.get(), kName));
  EXPECT_FALSE(bus_name_has_owner(command_bus.get(), "com.quillhaus.other"));
}

TEST(BusNameOwnerTest, ABusThatHasGoneAwayOwnsNothing) {
  testing::PrivateBus bus;
  auto connection = bus.connect();
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  EXPECT_FALSE(bus_name_has_owner(connection.get(), kName));
}

}  // namespace
}  // namespace quillet
