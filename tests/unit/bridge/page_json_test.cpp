#include "bridge/page_json.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace shell
