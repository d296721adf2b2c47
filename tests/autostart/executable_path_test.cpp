/*
 * Tests read_executable_path, which reads the target of a symbolic link. Without an argument it
 * reads the link naming the running program. Given a link, it returns that link's text unchanged,
 * or an error message naming the link and the reason.
 */
#include "platform/linux/posix_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_fixture.h"

namespace quillet {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
namespace fs = std::filesystem;

TEST(AutostartExecutablePath, TheRunningProgram) {
  const auto path = read_executable_path();
  ASSERT_TRUE(path.is_ok()) << path.message();
  // In the test run the running program is the test binary itself, and its path must name a
  // regular file.
  EXPECT_EQ(fs::path(path.value()).filename(), "quillet_tests");
  EXPECT_TRUE(fs::is_regular_file(path.value()));
}

TEST(AutostartExecutablePath, ReportsTheLinkTargetAsItIs) {
  TempDir temp;
  // The targets do not exist, yet they come back unchanged, space included. The 1500-character one
  // checks that a read which fills the first buffer is retried with more room.
  const std::string targets[] = {
      "/opt/my apps/quillet",
      "/" + std::string(1500, 'd') + "/quillet",  // longer than the first buffer
  };
  for (const auto& target : targets) {
    const fs::path link = temp.path() / "exe";
    fs::remove(link);
    fs::create_symlink(target, link);
    const auto path = read_executable_path(link);
    ASSERT_TRUE(path.is_ok()) << path.message();
    EXPECT_EQ(path.value(), target);
  }
}

TEST(AutostartExecutablePath, Failures) {
  TempDir temp;
  fs::create_symlink("bin/quillet", temp.path() / "relative");
  testing::write_bytes(temp.path() / "plain", "not a link");
  // A missing link gives the system's text for that error, and a plain file gives the text for
  // reading a non-link. A relative target is refused by the code's own check.
  const std::pair<fs::path, const char*> rows[] = {
      {temp.path() / "missing", "No such file or directory"},
      {temp.path() / "plain", "Invalid argument"},
      {temp.path() / "relative", "\"bin/quillet\" is not an absolute path"},
  };
  for (const auto& [link, reason] : rows) {
    const auto path = read_executable_path(link);
    ASSERT_FALSE(path.is_ok()) << link;
    EXPECT_THAT(path.message(), HasSubstr("cannot read the program's own path from " +
                                          link.string() + ": " + reason));
  }
}

}  // namespace
}  // namespace quillet
