#include "base/json_expression.h"

#include <gtest/gtest.h>

#include <string_view>

namespace shell {
namespace {

// What a page reads from the script text is tested by running such scripts in Node
// (tests/scripts); here, which texts stand as literals and how the others are quoted.
TEST(JsonExpressionTest, ValueExpressionsParseWhereALiteralCouldNameTheProto) {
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
