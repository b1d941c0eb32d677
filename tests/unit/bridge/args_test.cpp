#include "bridge/args.h"

#include <gtest/gtest.h>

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
      {json::parse("18446744073709551616"), "floating point `18446744073709551616.0`"},
      {2.0, "floating point `2.0`"},
      {json::parse("1.5"), "floating point `1.5`"},
      {json::parse("0.1"), "floating point `0.1`"},
      {json::parse("1e2"), "floating point `100.0`"},
      {json::array({1}), "sequence"},
      {json::object(), "map"},
      {"a\"b\n", "string \"a\\\"b\\n\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_kind_text(c.value), c.kind) << c.value.dump();
}

TEST(ArgsTest, RefusalsCarryKeyCommandAndReason) {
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
  for (const auto& c : cases)
    EXPECT_EQ(c.read(CommandArgs("cmd", *c.payload)), c.text);
}

TEST(ArgsTest, OptionalReadersTakeAbsentAndNullAsNothing) {
  Payload payload = json{{"null", nullptr}, {"s", "x"}, {"n", 2}};
  CommandArgs args("cmd", payload);
  EXPECT_EQ(*args.optional_string("absent"), std::nullopt);
  EXPECT_EQ(*args.optional_string("null"), std::nullopt);
  EXPECT_EQ(*args.optional_string("s"), "x");
  EXPECT_FALSE(args.optional_string("n").ok());
  EXPECT_EQ(*args.optional_value("null"), std::nullopt);
  EXPECT_EQ(*args.u32("n"), 2u);
  EXPECT_EQ(*args.number("n"), 2.0);
  EXPECT_EQ(*args.integer("n"), 2);
}

TEST(ArgsTest, AnswerResolvesValuesAndRejectsTexts) {
  std::vector<CommandResult> results;
  auto record = [&](CommandResult r) { results.push_back(std::move(r)); };
  CommandResponder ok(record), failed(record);
  answer(ok, Result<json>(json{{"a", 1}}));
  answer(failed, Result<json>(Error{"no\"pe"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<JsonReply>(results[0]).text, R"({"a":1})");
  EXPECT_EQ(std::get<ErrorReply>(results[1]).json, R"("no\"pe")");
}

}  // namespace
}  // namespace shell
