// The fixture table as the embedder generated and the compiler built it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "context/asset_table.h"
#include "webview/page_request.h"

namespace shell {
// Only declared here; the definition must come from another translation unit when the test is
// linked.
AssetTable fixture_asset_table();
}

namespace shell {
namespace {

// Keys with brackets, parentheses, commas, spaces and non-ASCII letters must be found as they are.
TEST(EmbeddedTableTest, FindsEveryKeyExactlyAndNothingElse) {
  const AssetTable table = fixture_asset_table();
  for (const char* key : {"/index.html", "/(tabs)/index.html", "/course/[id].html",
                          "/_expo/.routes.json", "/assets/images/\u0646\u0642\u0634\u0647.png",
                          "/assets/images/Render 2024-05-01, 10.30.00 (draft), final."
                          "d6e5a6b7a00f28e307db895761093a28.png"}) {
    const EmbeddedAsset* asset = table.find(key);
    ASSERT_NE(asset, nullptr) << key;
    EXPECT_EQ(asset->key, key);
    const auto bytes = lookup_embedded_file(table, key);
    ASSERT_TRUE(bytes) << key;
    // lookup_embedded_file must give exactly decoded_size bytes for every key that is found.
    EXPECT_EQ(bytes->size(), asset->decoded_size);
  }
  // Keys match byte for byte: an empty key, a missing leading slash, other case, a trailing space
  // or newline, and folder names with or without a slash all miss.
  for (const char* key : {"", "/", "index.html", "/Index.html", "/index.htm", "/index.html ",
                          "/teachers", "/teachers/", "/(tabs)/index.html\n"})
    EXPECT_EQ(table.find(key), nullptr) << key;
}

// traits hold whether the bytes are valid UTF-8 and the sniffed type, which is an empty string
// when nothing matched, as for the script.
TEST(EmbeddedTableTest, DescribesEachFilesBytesAsTheServingNeedsThem) {
  const AssetTable table = fixture_asset_table();
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"/index.html", true, "text/html"},
      {"/broken.html", false, "text/html"},
      {"/_expo/static/js/web/entry.js", true, ""},
      {"/assets/images/cover.jpg", false, "image/jpeg"},
      {"/assets/fonts/Vazir.ttf", false, "application/font-sfnt"},
  };
  for (const auto& [key, valid_utf8, sniffed] : cases) {
    const EmbeddedAsset* asset = table.find(key);
    ASSERT_TRUE(asset && asset->traits) << key;
    EXPECT_EQ(asset->traits->valid_utf8, valid_utf8) << key;
    EXPECT_EQ(asset->traits->sniffed_type, sniffed) << key;
  }
}

// Two keys with identical contents share one Brotli span, the same pointer and size, while a
// different page keeps its own.
TEST(EmbeddedTableTest, StoresIdenticalFilesOnce) {
  const AssetTable table = fixture_asset_table();
  const EmbeddedAsset* a = table.find("/(tabs)/index.html");
  const EmbeddedAsset* b = table.find("/(tabs)/courses.html");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->brotli.data(), b->brotli.data());
  EXPECT_EQ(a->brotli.size(), b->brotli.size());
  EXPECT_NE(table.find("/courses.html")->brotli.data(), a->brotli.data());
}

TEST(EmbeddedTableTest, CarriesTheScriptDigestsAndNoPageDigests) {
  const AssetTable table = fixture_asset_table();
  // sha256sum entry.js | xxd -r -p | base64
  EXPECT_EQ(table.script_digests,
            std::vector<std::string>{"'sha256-/X8ZzAbHfC0K/c85kwoUuLqHWe/W5PDjBD/+KrmCS2E='"});
  // 53 is 8 for the "'sha256-" prefix, 44 base64 characters for the 32-byte digest, and 1 for the
  // closing quote.
  EXPECT_EQ(table.script_digests[0].size(), 53u);
  // The fixture carries no page digests.
  EXPECT_TRUE(table.page_digests.empty());
}

}  // namespace
}  // namespace shell
