/*
 * Tests handle_app_command through the helper run, which builds an Invocation around a fake
 * webview and keeps whatever result the responder receives. The greet table pairs each payload
 * shape with the exact reply text. Valid names include escapes, non-ASCII text and extra keys,
 * which are ignored. Every malformed or wrong-typed payload must produce an ErrorReply carrying a
 * JSON string that starts with kInvalid. A second test checks that every other command name is
 * declined and no answer is sent.
 */
#include "lib/app_command.h"

#include <gtest/gtest.h>

#include "../bridge/bridge_fakes.h"

namespace shell {
namespace {

// What one call left behind: whether the handler claimed the command, and the result the responder
// received, or nothing if it never answered.
struct Outcome {
  bool handled = false;
  std::optional<CommandResult> result;
};

Outcome run(std::string command, Payload payload) {
  // Static, so the test permission set is built once and stays alive for every invocation made
  // through run.
  static const auto permissions = testing::make_test_permissions();
  testing::FakeWebview webview;
  Outcome outcome;
  // The callback writes into outcome by reference; run reads outcome right after
  // handle_app_command returns, so these tests expect greet to answer before that call returns.
  auto responder = std::make_shared<CommandResponder>(
      [&](CommandResult result) { outcome.result = std::move(result); });
  Invocation invocation{webview, std::move(command), std::move(payload), {}, responder,
                        {},      permissions};
  outcome.handled = handle_app_command(invocation);
  return outcome;
}

// Prefix shared by every argument error for greet's name key; each error case appends the reader's
// detail after it.
constexpr char kInvalid[] = "invalid args `name` for command `greet`: ";

TEST(AppCommandTest, GreetAnswersEveryArgumentShape) {
  using nlohmann::json;
  struct Case {
    Payload payload;
    std::string reply;  // JSON text of the answer
    // True when the answer must arrive as an ErrorReply rather than a JsonReply.
    bool error;
  } cases[] = {
      {json{{"name", "World"}}, R"("Hello, World! You've been greeted from the shell!")", false},
      {json{{"name", ""}}, R"("Hello, ! You've been greeted from the shell!")", false},
      {json{{"name", "a\"b\nc\\\x01"}},
       R"("Hello, a\"b\nc\\\u0001! You've been greeted from the shell!")", false},
      {json{{"name", "Grüße 世界"}}, R"("Hello, Grüße 世界! You've been greeted from the shell!")",
       false},
      {json{{"name", "W"}, {"other", 1}}, R"("Hello, W! You've been greeted from the shell!")",
       false},
      {json::object(), std::string(kInvalid) + "command greet missing required key name", true},
      {json{{"Name", "W"}}, std::string(kInvalid) + "command greet missing required key name",
       true},
      {json::array({"W"}), std::string(kInvalid) + "command greet missing required key name", true},
      {json("W"), std::string(kInvalid) + "command greet missing required key name", true},
      {json{{"name", nullptr}},
       std::string(kInvalid) + "invalid type: null, expected a borrowed string", true},
      {json{{"name", 5}},
       std::string(kInvalid) + "invalid type: integer `5`, expected a borrowed string", true},
      {json{{"name", 2.0}},
       std::string(kInvalid) + "invalid type: floating point `2.0`, expected a borrowed string",
       true},
      // A whole number too large for 64 bits, as JSON.stringify writes 2^64.
      {json::parse(R"({"name":18446744073709552000})"),
       std::string(kInvalid) +
           "invalid type: floating point `18446744073709552000.0`, expected a borrowed string",
       true},
      {json::parse(R"({"name":1e21})"),
       std::string(kInvalid) + "invalid type: floating point `1e+21`, expected a borrowed string",
       true},
      {json::parse(R"({"name":-0.5})"),
       std::string(kInvalid) + "invalid type: floating point `-0.5`, expected a borrowed string",
       true},
      {json{{"name", true}},
       std::string(kInvalid) + "invalid type: boolean `true`, expected a borrowed string", true},
      {json{{"name", json::object()}},
       std::string(kInvalid) + "invalid type: map, expected a borrowed string", true},
      {Bytes{'W'},
       std::string(kInvalid) +
           "command greet expected a value for key name but the IPC call used a bytes payload",
       true},
  };
  for (auto& c : cases) {
    // Labels any failure with the expected reply, which tells the cases apart.
    SCOPED_TRACE(c.reply);
    Outcome outcome = run("greet", c.payload);
    EXPECT_TRUE(outcome.handled);
    ASSERT_TRUE(outcome.result);
    // An error reply holds the message as JSON, so the expected text is encoded with
    // json(...).dump() first, gaining quotes and escapes. A JSON reply is already JSON text and is
    // compared as written.
    if (c.error)
      EXPECT_EQ(std::get<ErrorReply>(*outcome.result).json, json(c.reply).dump());
    else
      EXPECT_EQ(std::get<JsonReply>(*outcome.result).text, c.reply);
  }
}

TEST(AppCommandTest, DeclinesEveryOtherNameWithoutAnswering) {
  // Each name differs from "greet" only by case or surrounding spaces, or is empty, or belongs to
  // a plugin; none may be claimed.
  for (const char* name : {"Greet", "greet ", " greet", "", "plugin:opener|open_url"}) {
    Outcome outcome = run(name, nlohmann::json{{"name", "W"}});
    EXPECT_FALSE(outcome.handled) << name;
    EXPECT_FALSE(outcome.result) << name;
  }
}

}  // namespace
}  // namespace shell
