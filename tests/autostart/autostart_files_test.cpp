/*
 * Tests PosixAutostartFiles on a real temporary folder. replace writes a whole file and renames it
 * over the target, creating the missing folders and leaving the file readable by everyone. read
 * and remove treat a missing file as "nothing there" rather than an error. Failures come back as
 * std::error_code values that can be compared with std::errc.
 */
#include "autostart/autostart_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "store/store_fixture.h"

namespace quillet {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  // The names are sorted so comparisons do not depend on directory listing order. The tests use
  // this to prove that no temporary file is left beside the target.
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AutostartFiles, ReplaceCreatesTheFolderAndLeavesAFileEveryoneCanRead) {
  TempDir temp;
  const fs::path file = temp.path() / "a/b/autostart/quillet.desktop";
  PosixAutostartFiles files;
  // A 077 mask would strip group and world read, yet the file must still come out 0644, so replace
  // sets the mode itself. The old mask is restored before any assertion can return early.
  const mode_t old_mask = ::umask(077);
  const auto error = files.replace(file, "first");
  ::umask(old_mask);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(testing::read_bytes(file), "first");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"quillet.desktop"});
}

TEST(AutostartFiles, ReplaceSwapsInANewFileInsteadOfRewritingTheOldOne) {
  TempDir temp;
  const fs::path file = temp.path() / "quillet.desktop";
  testing::write_bytes(file, "old entry");
  // A reader that opened the old file keeps reading it whole: the new one is renamed over it.
  std::ifstream reader(file, std::ios::binary);
  PosixAutostartFiles files;
  ASSERT_FALSE(files.replace(file, "new"));
  // The stream opened before the replace still yields the whole old text, so the old file was not
  // truncated in place.
  std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "old entry");
  EXPECT_EQ(testing::read_bytes(file), "new");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"quillet.desktop"});
}

TEST(AutostartFiles, FailedReplaceLeavesNoTemporaryFile) {
  TempDir temp;
  const fs::path file = temp.path() / "quillet.desktop";
  fs::create_directories(file / "inside");  // a folder that rename cannot replace
  PosixAutostartFiles files;
  const auto error = files.replace(file, "entry");
  EXPECT_TRUE(error);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"quillet.desktop"});

  testing::write_bytes(temp.path() / "blocker", "a file where the folder should be");
  // A regular file standing where a folder of the path should be makes folder creation fail with
  // not_a_directory.
  EXPECT_EQ(files.replace(temp.path() / "blocker/autostart/quillet.desktop", "entry"),
            std::errc::not_a_directory);
}

TEST(AutostartFiles, ReadAndRemove) {
  TempDir temp;
  const fs::path file = temp.path() / "quillet.desktop";
  PosixAutostartFiles files;

  // A missing file is no error: read reports neither an error nor bytes, and remove succeeds even
  // when the folders above it are missing.
  auto missing = files.read(file);
  EXPECT_FALSE(missing.error);
  EXPECT_FALSE(missing.bytes);
  EXPECT_FALSE(files.remove(file));
  EXPECT_FALSE(files.remove(temp.path() / "no/such/folder/quillet.desktop"));

  const std::string big(10000, 'x');  // more than one read
  testing::write_bytes(file, big);
  // 10000 bytes cannot arrive in one read, so this checks that read loops until the end of the
  // file.
  auto read = files.read(file);
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.bytes, big);
  EXPECT_FALSE(files.remove(file));
  EXPECT_FALSE(fs::exists(file));

  fs::create_directories(file);
  // A folder at the path is an error both for read and for remove.
  EXPECT_EQ(files.read(file).error, std::errc::is_a_directory);
  EXPECT_TRUE(files.remove(file));
}

}  // namespace
}  // namespace quillet
