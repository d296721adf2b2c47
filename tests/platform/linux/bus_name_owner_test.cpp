/*
 * Runs the owner checks against the headers under platform/linux: a command connection sees the
 * program's name only after its claim is answered Claimed, never sees an unrelated name, and gets
 * false from a closed connection rather than an error.
 */
#include "platform/linux/bus_name_owner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/linux/private_bus.h"
#include "platform/linux/session_bus_name.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

constexpr const char* kName = "com.quillhaus.app";

TEST(BusNameOwnerTest, SeesTheRunningCopysNameFromAnotherConnection) {
  testing::PrivateBus bus;
  auto program_bus = bus.connect();
  auto command_bus = bus.connect();
  EXPECT_FALSE(bus_name_has_owner(command_bus.get(), kName));
  SessionBusName program(program_bus.get(), kName);
  std::optional<CopyClaim> claim;
  program.claim([&](CopyClaim answer) {
    // Skip the interim Unanswered report and keep the first real answer.
    if (answer != CopyClaim::Unanswered) claim = answer;
  });
  // Turns the default loop for up to 30 seconds, since the answer arrives through it.
  ASSERT_TRUE(testing::spin_until([&] { return claim.has_value(); }, std::chrono::seconds(30)));
  ASSERT_EQ(*claim, CopyClaim::Claimed);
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
