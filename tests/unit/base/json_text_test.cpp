/*
 * Checks the JSON writers against nlohmann's dump with the replacing error handler. json_text,
 * append_json into a buffer that already holds a byte, and json_string_text must each give the
 * same text. The values cover scalars, edge doubles, NaN and infinities, invalid UTF-8, binary,
 * containers, and strings with a special byte at each of 24 places. json_size_estimate must stay
 * small for a small object and pass the given bound for a long string and a long array.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace shell {
namespace {

using Json = nlohmann::json;

std::string reference_dump(const Json& value) {
  // An indent of -1 writes everything on one line. ensure_ascii false keeps non-ASCII bytes as
  // they are, and replace puts U+FFFD where the bytes are not UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonTextTest, WritesExactlyWhatDumpWrites) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c)
    controls.push_back(static_cast<char>(c));
  std::vector<Json> values = {
      nullptr,
      true,
      false,
      0,
      -0,
      7u,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      0.0,
      -0.0,
      1.0,
      0.1,
      1e100,
      1e-7,
      5e-324,
      1.7976931348623157e308,
      123456789.0,
      std::nan(""),
      INFINITY,
      -INFINITY,
      controls,
      "\"\\/\x7F",
      "\xC3\xA9\xF0\x9F\x98\x80 caf\xC3\xA9",
      // Not UTF-8: written with U+FFFD in place, as dump's replacing handler does.
      "a\xFF"
      "b",
      "\xE2\x82",
      "\xC0\xAF",
      "\xED\xA0\x80",
      std::string(40, 'x') + "\xF0\x9F\x98",
      Json::array(),
      Json::object(),
      Json::binary({1, 2, 3}),
      Json{{"k\"ey", {1, "two", 3.5}}, {"\xFF", nullptr}, {"", Json::object()}},
  };
  // Escapes and non-ASCII bytes at every place of a string longer than the eight bytes the
  // writer tests at once.
  for (std::size_t at = 0; at < 24; ++at) {
    for (char special : {'"', '\\', '\n', '\x1F'}) {
      std::string text(24, 'a');
      text[at] = special;
      values.emplace_back(text);
    }
    std::string text(24, 'b');
    text.replace(at, 0, "\xC3\xA9");
    values.emplace_back(text);
  }
  for (const Json& value : values) {
    SCOPED_TRACE(reference_dump(value).substr(0, 80));
    EXPECT_EQ(json_text(value), reference_dump(value));
    // The buffer starts with '>', so the result shows that append_json adds after the existing
    // bytes instead of overwriting them.
    Bytes bytes = {'>'};
    append_json(value, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ">" + reference_dump(value));
    if (value.is_string()) {
      EXPECT_EQ(json_string_text(value.get_ref<const std::string&>()), reference_dump(value));
    }
  }
}

TEST(JsonTextTest, SizeEstimateTellsLargeValuesFromSmallOnes) {
  Json small = {{"name", "World"}};
  Json long_string = std::string(100000, 'x');
  Json many_items = Json::array();
  for (int i = 0; i < 100000; ++i)
    many_items.push_back(i);
  EXPECT_LT(json_size_estimate(small), 100u);
  EXPECT_GT(json_size_estimate(long_string, 65536), 65536u);
  EXPECT_GT(json_size_estimate(many_items, 65536), 65536u);
  // The estimate for 100000 integers must reach at least half the length of their real text.
  EXPECT_GE(json_size_estimate(many_items), json_text(many_items).size() / 2);
}

}  // namespace
}  // namespace shell
