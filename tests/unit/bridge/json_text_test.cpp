#include "bridge/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace shell {
namespace {

using Json = nlohmann::json;

// The value with the type of every number spelled out, since values that compare equal may
// still differ in type (0 unsigned, 0 signed, 0.0), and commands can tell them apart.
std::string typed(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_unsigned:
      return "u" + value.dump();
    case Json::value_t::number_integer:
      return "i" + value.dump();
    case Json::value_t::number_float:
      return "f" + value.dump();
    case Json::value_t::array: {
      std::string text = "[";
      for (const Json& item : value)
        text += typed(item) + ",";
      return text + "]";
    }
    case Json::value_t::object: {
      std::string text = "{";
      for (const auto& [key, item] : value.items())
        text += Json(key).dump() + ":" + typed(item) + ",";
      return text + "}";
    }
    default:
      return value.dump();
  }
}

// What the bridge has always answered for a text that is not nested too deep: nlohmann's value
// or error text.
std::string reference(const std::string& text) {
  try {
    return typed(Json::parse(text));
  } catch (const Json::exception& error) {
    return std::string("error: ") + error.what();
  }
}

std::string outcome(const Result<Json>& parsed) {
  return parsed ? typed(*parsed) : "error: " + parsed.error();
}

std::string nested(int depth, std::string inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ParsePageJsonTest, GivesExactlyTheReferenceParsersValueOrError) {
  const std::vector<std::string> texts = {
      // Values and the types of their numbers, negative zero included.
      "{}", "[]", "null", "true", "false", " \t\n\r[ ] ", "0", "-0", "-0.0", "[0,-0,1,-1]",
      "{\"a\":-0}", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "9223372036854775807", "1.5", "1e2", "1E+2", "-1e-2", "0.1",
      "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308", "1E400", "1e-400",
      "123456789012345678901234567890", "{\"a\":1,\"a\":2}", "{\"b\":1,\"a\":[true,null]}",
      // Strings: escapes, surrogates, bytes that are not UTF-8, control characters.
      "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00x\"", "\"a\\u0000b\"",
      "\"a\\/b\\\\c\\\"d\\b\\f\\n\\r\\t\"", "\"\xC3\xA9\xF0\x9F\x98\x80\"", "\"\x7F\"", "\"a\x01\"",
      "\"\xFF\"", "\"\xED\xA0\x80\"", "\"\xC0\xAF\"", "\"unterminated", "\"[[[[\"", "[\"]]]]\"]",
      // Texts the reference parser alone accepts, and texts nobody accepts.
      "\xEF\xBB\xBF{}", "[1,2", "1 2", "{\"a\" 1}", "nul", "tru", "01", "1.", ".5", "-", "", "   ",
      "{\"k\":\"v\"} x", "[1,]", "{\"a\":1,}", "'a'",
      // As deep as allowed.
      nested(128), "[{\"a\":" + nested(126) + "}]", "[\"[\"," + nested(127) + "]"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_EQ(outcome(parse_page_json(text)), reference(text));
  }
  // Deeper than 128 levels: refused before parsing, so even a text that would not parse gets
  // this refusal rather than the parser's.
  for (const std::string& text : {nested(129), nested(129, "x"), nested(1100),
                                  "[{\"a\":" + nested(128) + "}]", "{\"a\":" + nested(128, "{")}) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_EQ(outcome(parse_page_json(text)), "error: JSON nested deeper than 128 levels");
  }
}

TEST(ParsePageJsonTest, ParsesInPlaceWithoutReadingPastTheText) {
  // What follows the text in its buffer would change the value if it were taken for part of
  // it; the padding is only room the parser may read.
  for (std::string text : {"[1,2]", "{\"a\":\"b\"}", "12", "\"x\"", "[1,2"}) {
    SCOPED_TRACE(text);
    std::string buffer = text + std::string(64, ']') + ",3]";
    EXPECT_EQ(
        outcome(parse_page_json(std::string_view(buffer).substr(0, text.size()), buffer.size())),
        reference(text));
  }
}

std::string reference_dump(const Json& value) {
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
    Bytes bytes = {'>'};
    append_json(value, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ">" + reference_dump(value));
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
  EXPECT_GE(json_size_estimate(many_items), json_text(many_items).size() / 2);
}

// What a page reads from the script text is tested by running such scripts in Node
// (tests/scripts); here, which texts stand as literals and how the others are quoted.
TEST(JsonTextTest, ValueExpressionsParseWhereALiteralCouldNameTheProto) {
  struct Case {
    std::string_view text;
    std::string_view expression;
  } cases[] = {
      {R"({"n":1,"list":[true,null]})", R"({"n":1,"list":[true,null]})"},
      {R"("__proto__")", R"(JSON.parse('"__proto__"'))"},  // only costs the slower form
      {R"({"__proto___":1,"x__proto__":2})", R"({"__proto___":1,"x__proto__":2})"},
      {R"({"said":"\"__proto__\""})", R"({"said":"\"__proto__\""})"},  // quotes are escaped
      {R"({"__proto__":{"a":"it's \\"}})", R"(JSON.parse('{"__proto__":{"a":"it\'s \\\\"}}'))"},
      {R"([{"\u005f_proto__":1}])", R"(JSON.parse('[{"\\u005f_proto__":1}]'))"},
      {"{\"__proto__\":\n1,\r\n\"b\":2}", R"(JSON.parse('{"__proto__":\n1,\r\n"b":2}'))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_value_expression(c.text), c.expression) << c.text;
}

}  // namespace
}  // namespace shell
