/*
 * Checks need_x_display, which takes a display name and a Wayland name. A non-empty display is
 * accepted even alongside a Wayland name. A null or empty one is refused with a message that names
 * XWayland and either the Wayland name or that DISPLAY is not set.
 */
#include "platform/linux/window/x_display_need.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(XDisplayNeedTest, AnXDisplayIsEnoughWhateverTheSession) {
  EXPECT_TRUE(need_x_display(":0", nullptr).is_ok());
  EXPECT_TRUE(need_x_display(":1", "wayland-0").is_ok()) << "XWayland";
}

TEST(XDisplayNeedTest, WithoutAnXDisplayItSaysXWaylandIsNeeded) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* names;
  };
  // Null and empty strings count alike here, for both names.
  const Case cases[] = {
      {nullptr, "wayland-0", "wayland-0"},
      {"", "wayland-1", "wayland-1"},
      {nullptr, nullptr, "DISPLAY is not set"},
      {"", "", "DISPLAY is not set"},
  };
  for (const auto& c : cases) {
    const auto outcome = need_x_display(c.display, c.wayland);
    ASSERT_FALSE(outcome.is_ok()) << c.names;
    EXPECT_THAT(outcome.message(), AllOf(HasSubstr("XWayland"), HasSubstr(c.names)));
  }
}

}  // namespace
}  // namespace quillet
