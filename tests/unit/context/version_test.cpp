/*
 * Checks parse_version on well-formed versions, comparing all five SemVer fields: the three
 * numbers, the text after "-" and the text after "+". Malformed versions must fail with a
 * non-empty message.
 */
#include "context/version.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(version_test, parses_the_three_numbers_and_optional_parts) {
  struct Case {
    const char* text;
    SemVer expected;
  };
  const Case cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"1.22.333", {1, 22, 333, "", ""}},
      {"1.0.0-beta.2", {1, 0, 0, "beta.2", ""}},
      {"1.0.0+build.7", {1, 0, 0, "", "build.7"}},
      {"2.3.4-rc.1+sha-abc", {2, 3, 4, "rc.1", "sha-abc"}},
  };
  for (const Case& c : cases) {
    Result<SemVer> version = parse_version(c.text);
    ASSERT_TRUE(version) << c.text << ": " << version.error();
    EXPECT_EQ(*version, c.expected) << c.text;
  }
}

TEST(version_test, refuses_malformed_versions) {
  // The refused cases include too few or too many numbers, empty or non-digit parts, a leading
  // zero, an empty suffix or dotted part, a leading sign, a trailing blank and a number too large.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "1..3", "a.b.c", "01.2.3", "1.2.3-", "1.2.3+",
                           "1.2.3-a..b", "-1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    Result<SemVer> version = parse_version(text);
    EXPECT_FALSE(version) << "'" << text << "' parsed";
    if (!version) {
      EXPECT_FALSE(version.error().empty());
    }
  }
}

}  // namespace
}  // namespace shell
