/*
 * Sends scheme requests through the bridge fixture's send and call helpers and checks each reply
 * against the rules the request checks enforce: preflight handling, the allowed methods, the order
 * in which header and payload refusals are reached, the header forms that are accepted, and how
 * Content-Type decides the payload given to the command. Most tests end by checking what the
 * fixture's plugin recorded, so a refused request must never reach a command.
 */
#include "bridge/request_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "bridge_fixture.h"

namespace shell {
namespace {

using testing::body_text;
using testing::header;
using testing::kTestKey;
using RequestChecksTest = testing::BridgeTest;

TEST_F(RequestChecksTest, PreflightIsAnsweredWithoutAnyCheck) {
  SchemeRequest request;
  request.method = "OPTIONS";
  request.url = "ipc://localhost/greet";
  // The OPTIONS request carries no headers at all and still gets 200, so preflight is answered
  // before any header is looked at.
  auto reply = send(std::move(request));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(reply->body.empty());
  EXPECT_EQ(header(*reply, "access-control-allow-headers"), "*");
  EXPECT_EQ(header(*reply, "access-control-allow-origin"), "*");
  EXPECT_EQ(header(*reply, "access-control-expose-headers"), "Shell-Response");
  EXPECT_EQ(header(*reply, "content-type"), "<none>");
}

TEST_F(RequestChecksTest, OtherMethodsGet405EvenWithEveryHeader) {
  // Lower-case "post" and an empty method are refused as well, so the method must match exactly
  // and case counts; no header is changed here.
  for (const char* method : {"GET", "PUT", "HEAD", "post", ""}) {
    auto reply = call("plugin%3Aopener%7Copen_url", {}, "{}", method);
    ASSERT_TRUE(reply) << method;
    EXPECT_EQ(reply->status, 405) << method;
    EXPECT_EQ(body_text(*reply), "only POST and OPTIONS are allowed");
    // Even the 405 refusal carries the permissive CORS origin header, so the page can read the
    // refusal.
    EXPECT_EQ(header(*reply, "access-control-allow-origin"), "*");
  }
  EXPECT_TRUE(m_plugin->calls().empty());
}

TEST_F(RequestChecksTest, RefusalsFollowTheOrderOfTheChecks) {
  using Changes = std::map<std::string, std::optional<std::string>>;
  // Each case also breaks a header that is checked later; for example, the first removes both
  // Shell-Invoke-Key and Origin, so only the refusal of the earliest failing check may appear.
  struct Case {
    // Header edits for this case: nullopt removes that header, and a text replaces it or adds it.
    Changes changes;
    std::string body;
    // The exact expected text; a JSON parse failure reports the parser's own message unchanged.
    std::string refusal;
  } cases[] = {
      {{{"Shell-Invoke-Key", std::nullopt}, {"Origin", std::nullopt}},
       "",
       "missing Shell-Invoke-Key header"},
      {{{"Shell-Invoke-Key", "k\x01"}}, "", "Shell invoke key header value must be a string"},
      {{{"Origin", std::nullopt}, {"Shell-Callback", std::nullopt}}, "", "missing Origin header"},
      {{{"Origin", "shell://l\xC3\xA9"}}, "", "Origin header value must be a string"},
      {{{"Origin", "null"}}, "", "Origin header is not a valid URL"},
      {{{"Shell-Callback", std::nullopt}, {"Shell-Error", std::nullopt}},
       "",
       "missing Shell-Callback header"},
      {{{"Shell-Callback", "1\n"}}, "", "Shell callback header value must be a string"},
      {{{"Shell-Callback", "4294967296"}},
       "",
       "Shell callback header value must be a numeric string"},
      {{{"Shell-Callback", "-1"}}, "", "Shell callback header value must be a numeric string"},
      {{{"Shell-Callback", ""}}, "", "Shell callback header value must be a numeric string"},
      {{{"Shell-Callback", "+"}}, "", "Shell callback header value must be a numeric string"},
      {{{"Shell-Callback", " 7"}}, "", "Shell callback header value must be a numeric string"},
      {{{"Shell-Error", std::nullopt}}, "", "missing Shell-Error header"},
      {{{"Shell-Error", "\x7F"}}, "", "Shell error header value must be a string"},
      {{{"Shell-Error", "0x10"}}, "", "Shell error header value must be a numeric string"},
      {{{"Content-Type", "text/plain"}}, "", "content type text/plain is not implemented"},
      // A type the bridge cannot read is refused with the payload, after every header check.
      {{{"Content-Type", "text/plain"}, {"Shell-Invoke-Key", std::nullopt}},
       "",
       "missing Shell-Invoke-Key header"},
      {{{"Content-Type", "text/plain"}, {"Origin", "null"}},
       "",
       "Origin header is not a valid URL"},
      {{{"Content-Type", "text/plain"}, {"Shell-Error", "x"}},
       "",
       "Shell error header value must be a numeric string"},
      {{{"Content-Type", "not a type"}, {"Shell-Invoke-Key", std::nullopt}},
       "",
       "unknown content type"},
      {{{"Content-Type", "application/"}}, "", "unknown content type"},
      {{{"Content-Type", "application/json; charset"}}, "", "unknown content type"},
      {{},
       "{\"a\":",
       "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {{}, std::string(200, '['), "JSON nested deeper than 128 levels"},
  };
  // An unparsable Content-Type such as "not a type" is refused before the missing invoke key, but
  // a parsed type the bridge cannot read, such as text/plain, is refused only after every header
  // passes. 4294967296 is one past the 32-bit unsigned maximum, and 200 nested brackets exceed the
  // 128-level limit.
  for (const auto& c : cases) {
    // All cases share one loop, so the trace labels any failure with the refusal that was
    // expected.
    SCOPED_TRACE(c.refusal);
    // The command name is percent-encoded here, as it would appear in the request path.
    EXPECT_REFUSED(call("plugin%3Aopener%7Copen_url", c.changes, c.body), c.refusal);
  }
  // No case, whichever stage refused it, may have called the plugin.
  EXPECT_TRUE(m_plugin->calls().empty());
}

TEST_F(RequestChecksTest, AcceptedHeaderFormsReachTheCommand) {
  using Changes = std::map<std::string, std::optional<std::string>>;
  // "+7" is accepted although "+" alone is not, 4294967295 is the largest 32-bit value, media type
  // names match in any case, and an Origin's path and query do not matter.
  Changes accepted[] = {
      {{"Shell-Callback", "+7"}},
      {{"Shell-Callback", "4294967295"}, {"Shell-Error", "0"}},
      {{"Content-Type", "Application/JSON; charset=\"utf-8\""}},
      {{"Origin", "shell://localhost/courses?x=1"}},
      // A Content-Type that is not printable counts as bytes.
      {{"Content-Type", "application/json\x01"}},
  };
  for (const auto& changes : accepted)
    EXPECT_COMMAND_OK(call("plugin:opener|open_url", changes), "application/json", "null");
  // One recorded call for each accepted form shows that none of them was refused.
  EXPECT_EQ(m_plugin->calls().size(), std::size(accepted));
}

TEST_F(RequestChecksTest, PayloadFollowsTheContentType) {
  // With no Content-Type, or with octet-stream, the body goes through as raw bytes and is echoed
  // unchanged, even when it reads as JSON. With the headers left unchanged, it is read as JSON, so
  // an empty body becomes the object {}.
  EXPECT_COMMAND_OK(call("plugin:opener|echo", {{"Content-Type", std::nullopt}}, "ab"),
                    "application/octet-stream", "ab");
  EXPECT_COMMAND_OK(
      call("plugin:opener|echo", {{"Content-Type", "application/octet-stream"}}, "{}"),
      "application/octet-stream", "{}");
  EXPECT_COMMAND_OK(call("plugin:opener|echo", {}, ""), "application/json", "{}");
  EXPECT_COMMAND_OK(call("plugin:opener|echo", {}, "[1,\"x\"]"), "application/json", "[1,\"x\"]");
}

}  // namespace
}  // namespace shell
