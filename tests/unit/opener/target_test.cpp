/*
 * Checks that is_file_path accepts, among these cases, only text starting with "/" and never URLs,
 * file URIs, relative, home-relative or empty text. It also checks that os_error_text gives the
 * system message followed by the errno value, even for a number without a name.
 */
#include "opener/target.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "opener/os_error.h"

namespace shell::opener {
namespace {

TEST(Target, OnlyAnAbsolutePathNamesAFile) {
  struct Case {
    const char* target;
    bool path;
  } cases[] = {
      {"/home/user/report.pdf", true},
      {"/", true},
      {"https:/example.test/", false},
      {"https://example.test/", false},
      {"file:///home/user", false},
      {"mailto:someone@example.test", false},
      {"relative/folder", false},
      {"./folder", false},
      {"~/folder", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_file_path(c.target), c.path) << c.target;
}

TEST(OsError, GivesTheSystemMessageWithTheErrnoValue) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(123456), "Unknown error 123456 (os error 123456)");
}

}  // namespace
}  // namespace shell::opener
