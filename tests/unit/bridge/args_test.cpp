/*
 * Tests the texts the command argument reader gives a page. json_kind_text names a value by its
 * kind and, for scalars, by its text. shortest_float_text writes doubles in JavaScript's layout.
 * CommandArgs refusals name the key, the command and the reason. Optional readers must treat
 * absent and null the same. answer must turn a value into a JSON reply and an error into a JSON
 * string.
 */
#include "bridge/args.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shell {
namespace {

using nlohmann::json;

TEST(ArgsTest, KindTextsNameTheValueThePageSent) {
  struct Case {
    json value;
    std::string kind;
  } cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {5, "integer `5`"},
      {-5, "integer `-5`"},
      {json::parse("18446744073709551615"), "integer `18446744073709551615`"},
      {2.0, "floating point `2.0`"},
      {json::parse("1.5"), "floating point `1.5`"},
      {json::array({1}), "sequence"},
      {json::object(), "map"},
      {"a\"b\n", "string \"a\\\"b\\n\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_kind_text(c.value), c.kind) << c.value.dump();
}

// Numbers are named by the shortest digits that read back as the same double, laid out as
// JavaScript lays them out, with ".0" after a positional whole number.
TEST(ArgsTest, FloatingPointKindsUseTheShortestRoundTripDigits) {
  struct Case {
    const char* sent;  // as the page's JSON text has it
    std::string shown;
  } cases[] = {
      {"18446744073709551616", "18446744073709552000.0"},  // 2^64, not its exact digits
      {"18446744073709552000", "18446744073709552000.0"},  // the same double, as JS writes it
      {"123456789012345678901", "123456789012345680000.0"},
      {"2.0", "2.0"},
      {"-2.5", "-2.5"},
      {"-0.0", "-0.0"},
      {"0.1", "0.1"},
      {"1e2", "100.0"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"1e20", "100000000000000000000.0"},
      {"1e21", "1e+21"},
      {"-1.5e300", "-1.5e+300"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"0.000001", "0.000001"},
      {"0.0000015", "0.0000015"},
      {"1e-7", "1e-7"},
      {"1.25e-7", "1.25e-7"},
      {"5e-324", "5e-324"},
  };
  for (const auto& c : cases) {
    // The double is taken from the parsed text, so "18446744073709551616" and
    // "18446744073709552000" both arrive as the same value, 2^64.
    const double sent = json::parse(c.sent).get<double>();
    const std::string shown = shortest_float_text(sent);
    EXPECT_EQ(shown, c.shown) << c.sent;
    // Each shown text must parse back to the very same double, so the shortest digits lose no
    // precision.
    EXPECT_EQ(std::strtod(shown.c_str(), nullptr), sent)
        << c.sent << " does not read back from " << shown;
  }
  // A whole number too large for uint64 is parsed as a double, so it is named floating point and
  // written in JavaScript's digits.
  EXPECT_EQ(json_kind_text(json::parse("18446744073709551616")),
            "floating point `18446744073709552000.0`");
}

TEST(ArgsTest, RefusalsCarryKeyCommandAndReason) {
  // Bytes have no keys at all, the empty array has no key to find, and each object value
  // mismatches the reader chosen for it in the cases below.
  Payload bytes = Bytes{1, 2};
  Payload array = json::array();
  Payload object = json{{"n", 5}, {"s", "x"}, {"big", 5000000000}, {"list", {"a", 3}}};
  struct Case {
    const Payload* payload;
    std::function<std::string(const CommandArgs&)> read;
    std::string text;
  } cases[] = {
      {&bytes, [](auto& a) { return a.string("name").error(); },
       "invalid args `name` for command `cmd`: command cmd expected a value for key name but the "
       "IPC call used a bytes payload"},
      {&array, [](auto& a) { return a.string("name").error(); },
       "invalid args `name` for command `cmd`: command cmd missing required key name"},
      {&object, [](auto& a) { return a.string("n", "a borrowed string").error(); },
       "invalid args `n` for command `cmd`: invalid type: integer `5`, expected a borrowed string"},
      {&object, [](auto& a) { return a.boolean("s").error(); },
       "invalid args `s` for command `cmd`: invalid type: string \"x\", expected a boolean"},
      {&object, [](auto& a) { return a.u32("big").error(); },
       "invalid args `big` for command `cmd`: invalid value: integer `5000000000`, expected u32"},
      {&object, [](auto& a) { return a.string_list("list").error(); },
       "invalid args `list` for command `cmd`: invalid type: integer `3`, expected a string"},
  };
  // Each reader fails here, and error() gives the text that would reach the page.
  for (const auto& c : cases)
    EXPECT_EQ(c.read(CommandArgs("cmd", *c.payload)), c.text);
}

TEST(ArgsTest, OptionalReadersTakeAbsentAndNullAsNothing) {
  Payload payload = json{{"null", nullptr}, {"s", "x"}, {"n", 2}};
  CommandArgs args("cmd", payload);
  // Absent and null keys both read as an empty optional, while a number under a string reader
  // still fails.
  EXPECT_EQ(*args.optional_string("absent"), std::nullopt);
  EXPECT_EQ(*args.optional_string("null"), std::nullopt);
  EXPECT_EQ(*args.optional_string("s"), "x");
  EXPECT_FALSE(args.optional_string("n").ok());
  EXPECT_EQ(*args.optional_value("null"), std::nullopt);
  // The same integer 2 reads as u32, as number and as integer.
  EXPECT_EQ(*args.u32("n"), 2u);
  EXPECT_EQ(*args.number("n"), 2.0);
  EXPECT_EQ(*args.integer("n"), 2);
}

TEST(ArgsTest, AnswerResolvesValuesAndRejectsTexts) {
  std::vector<CommandResult> results;
  auto record = [&](CommandResult r) { results.push_back(std::move(r)); };
  // Both responders share one recorder, so results holds the replies in the order answer was
  // called.
  CommandResponder ok(record), failed(record);
  answer(ok, Result<json>(json{{"a", 1}}));
  answer(failed, Result<json>(Error{"no\"pe"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<JsonReply>(results[0]).text, R"({"a":1})");
  // The error goes out as a JSON string with its inner quote escaped.
  EXPECT_EQ(std::get<ErrorReply>(results[1]).json, R"("no\"pe")");
}

}  // namespace
}  // namespace shell
