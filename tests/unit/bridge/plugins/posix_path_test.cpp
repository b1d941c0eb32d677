/*
 * Checks the POSIX-style path helpers normalize, join, resolve, dirname, basename, extname and
 * is_absolute against tables of inputs and expected results. resolve is given the working folder
 * as an argument, so each case passes text in and compares text out.
 */
#include "bridge/plugins/posix_path.h"

#include <gtest/gtest.h>

namespace shell::posix_path {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(PosixPathTest, NormalizeFoldsDotsAndSlashes) {
  // An empty path gives ".", and a trailing slash is kept. A .. above the root is dropped, while a
  // .. that cannot fold in a relative path stays: a/../.. folds a/.. away and leaves "..".
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"./", "./"},
      {"/", "/"},
      {"//", "/"},
      {"/a//b/./c", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../a/..", ".."},
      {"a/b/", "a/b/"},
      {"a/./", "a/"},
      {"a/..", "."},
      {"/a/..", "/"},
      {"../../x", "../../x"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(normalize(test.input), test.expected) << test.input;
}

TEST(PosixPathTest, JoinSkipsEmptyPartsAndNormalizes) {
  struct JoinCase {
    std::vector<std::string> parts;
    std::string expected;
  };
  // Empty parts are skipped and the rest are joined with slashes, then normalized. A later
  // absolute part is therefore just appended: a then /etc gives a/etc.
  const JoinCase cases[] = {
      {{}, "."},
      {{"", ""}, "."},
      {{"a", "b", "c"}, "a/b/c"},
      {{"/a", "", "b"}, "/a/b"},
      {{"a/", "/b"}, "a/b"},
      {{"/a", "../.."}, "/"},
      {{"a", ".."}, "."},
      {{"a", "/etc"}, "a/etc"},
      {{"a", "b/"}, "a/b/"},
  };
  for (const JoinCase& test : cases)
    EXPECT_EQ(join(test.parts), test.expected);
}

TEST(PosixPathTest, ResolveStartsFromTheLastAbsolutePartOrTheWorkingFolder) {
  EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
  EXPECT_EQ(resolve({"a", "b/"}, "/home/u"), "/home/u/a/b");
  // Each absolute part restarts the path, so /x is dropped once /y is seen, and then z is added.
  EXPECT_EQ(resolve({"/x", "/y", "z"}, "/home/u"), "/y/z");
  EXPECT_EQ(resolve({"/x", "", "../.."}, "/home/u"), "/");
  // Going up past the root stays at "/": three steps up from /home/u give "/".
  EXPECT_EQ(resolve({"../../.."}, "/home/u"), "/");
}

TEST(PosixPathTest, DirnameBasenameAndExtname) {
  // Trailing slashes are ignored before the last part is cut off, and repeated slashes before it
  // fold, so a/b// gives a.
  const Case dirnames[] = {{"", "."},    {"a", "."},      {"/", "/"},    {"/a", "/"},
                           {"//a", "/"}, {"/a/b/", "/a"}, {"a//b", "a"}, {"a/b//", "a"}};
  for (const Case& test : dirnames)
    EXPECT_EQ(dirname(test.input), test.expected) << test.input;

  const Case basenames[] = {{"", ""},      {"/", ""},        {"/a/b.txt", "b.txt"},
                            {"a/b/", "b"}, {"file", "file"}, {"//x//", "x"}};
  for (const Case& test : basenames)
    EXPECT_EQ(basename(test.input), test.expected) << test.input;
  // The suffix is removed only when something would remain and the suffix is not the whole name.
  // The next two cases show both refusals.
  EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");  // nothing would be left
  EXPECT_EQ(basename("/a/b.txt", "b.txt"), "b.txt");

  // The extension runs from the last dot of the final part. A name whose only dot is its first
  // character has none, and neither does "..".
  const Case extnames[] = {{"a.txt", ".txt"}, {"a.tar.gz", ".gz"}, {".profile", ""}, {"a.", "."},
                           {"..", ""},        {"dir.d/file", ""},  {"a/b.c/", ".c"}, {"", ""},
                           {"..a.b", ".b"}};
  for (const Case& test : extnames)
    EXPECT_EQ(extname(test.input), test.expected) << test.input;
}

TEST(PosixPathTest, OnlyALeadingSlashMakesAPathAbsolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/a/../b"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("~/a"));
}

}  // namespace
}  // namespace shell::posix_path
