/*
 * Checks normalise_asset_key: it turns "\" into "/", drops empty and "." segments, keeps "..", and
 * puts the result under one leading slash, so empty text gives "/". Drive-letter, UNC and
 * device-style paths must come out without a leading slash.
 */
#include "webview/asset_key.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(NormaliseAssetKeyTest, JoinsSegmentsUnderOneSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"courses", "/courses"},
      {"", "/"},
      {"/", "/"},
      {"a//b/./c", "/a/b/c"},
      {"a\\b", "/a/b"},
      {"./a/.", "/a"},
      {"a/../b", "/a/../b"},  // ".." is kept, so it can never climb out of the table
      {"(tabs)/my courses, new [1].html", "/(tabs)/my courses, new [1].html"},
      {"/courses", "/courses"},
  };
  for (const auto& [path, key] : cases)
    EXPECT_EQ(normalise_asset_key(path), key) << path;
}

TEST(NormaliseAssetKeyTest, KeepsDriveAndDevicePrefixesOutOfReach) {
  for (const char* path :
       {"C:/Windows/win.ini", "c:courses", "\\\\server\\share\\a", "//?/C:/x", "\\\\.\\pipe\\x"})
    EXPECT_NE(normalise_asset_key(path).front(), '/') << path;
}

}  // namespace
}  // namespace shell
