/*
 * Checks base_directory, which turns a directory number into a folder path using the user's
 * folders and an application identifier. The first test compares every accepted number with its
 * expected path. The second checks the error texts for numbers that are refused and for a folder
 * the sample set cannot supply.
 */
#include "bridge/plugins/base_directory.h"

#include <gtest/gtest.h>

#include "support/user_folders.h"

namespace shell {
namespace {

using testing::sample_user_folders;

TEST(BaseDirectoryTest, NumbersNameTheUsersFoldersAndTheApplicationsOwn) {
  struct Case {
    std::uint32_t directory;
    std::string expected;
  };
  const Case cases[] = {
      {2, "/home/u/.cache"},
      {3, "/home/u/.config"},
      {4, "/home/u/.local/share"},
      {7, "/home/u/Downloads"},
      {11, "/opt/tarnivo"},
      {12, "/tmp"},
      {13, "/home/u/.config/com.velmor.tarnivo"},
      {14, "/home/u/.local/share/com.velmor.tarnivo"},
      {16, "/home/u/.cache/com.velmor.tarnivo"},
      {17, "/home/u/.local/share/com.velmor.tarnivo/logs"},
      {20, "/home/u/.local/share/fonts"},
      {21, "/home/u"},
  };
  for (const Case& test : cases) {
    // sample_user_folders gives the same folders on every call, so the paths can be written out in
    // full. The identifier is appended for the application's own folders, as with 13, 14, 16 and
    // 17.
    auto folder = base_directory(test.directory, sample_user_folders(), "com.velmor.tarnivo");
    ASSERT_TRUE(folder) << test.directory << ": " << folder.error();
    EXPECT_EQ(*folder, test.expected) << test.directory;
  }
}

TEST(BaseDirectoryTest, UnknownNumbersAndMissingFoldersAreRefused) {
  // The values 0, 24 and one near the top of the uint32 range are each refused with the same text,
  // ending in the number itself.
  for (std::uint32_t directory : {0u, 24u, 4000000000u}) {
    auto folder = base_directory(directory, sample_user_folders(), "id");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "unknown base directory " + std::to_string(directory));
  }
  // 22 is a known number, but no Runtime folder can be given for it, so it gets its own error
  // rather than the unknown-number one.
  auto runtime = base_directory(22, sample_user_folders(), "id");
  ASSERT_FALSE(runtime);
  EXPECT_EQ(runtime.error(), "the Runtime directory is not available");
}

}  // namespace
}  // namespace shell
