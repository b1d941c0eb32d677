/*
 * Checks how the bridge handles scheme requests and posted messages through the BridgeTest
 * fixture. Each request starts from a well-formed header set that the test then changes. The
 * macros sort the replies into refusals before dispatch, command errors, successes and network
 * errors. The recording plugin's call list shows what actually reached dispatch. Posted-message
 * tests instead read the scripts the fake web view was asked to run, which deliver results to the
 * page's callback or error id.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "bridge_fixture.h"

namespace shell {
namespace {

using testing::body_text;
using testing::BridgeTest;
using testing::FakeBody;
using testing::FakeWebview;
using testing::header;
using testing::kTestKey;
using testing::RecordingPlugin;

// The body is one byte over kMaxRequestBody and has no Content-Type, so its size alone refuses it
// before the plugin sees the call.
TEST_F(BridgeTest, BodyOverTheCapIsRefused) {
  std::string body(kMaxRequestBody + 1, ' ');
  EXPECT_REFUSED(call("plugin:opener|echo", {{"Content-Type", std::nullopt}}, std::move(body)),
                 "request body is larger than 64 MiB");
  EXPECT_TRUE(m_plugin->calls().empty());
}

// Every method but POST, and each header failure, is refused before the body source is touched. A
// readable but unsupported Content-Type is refused only after the read.
TEST_F(BridgeTest, ABodyIsReadOnlyOnceEveryHeaderCheckHasPassed) {
  using Changes = std::map<std::string, std::optional<std::string>>;
  struct Case {
    std::string method;
    Changes changes;
    int reads;
  } cases[] = {
      {"OPTIONS", {}, 0},
      {"GET", {}, 0},
      {"POST", {{"Shell-Invoke-Key", std::nullopt}}, 0},
      {"POST", {{"Content-Type", "not a type"}}, 0},
      {"POST", {{"Shell-Error", "x"}}, 0},
      {"POST", {}, 1},
      // A type the bridge cannot read is refused with the body's checks, after reading it.
      {"POST", {{"Content-Type", "text/plain"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.changes.size()));
    auto body = std::make_shared<FakeBody>(Bytes{'{', '}'});
    SchemeRequest request = this->request("plugin:opener|open_url", c.changes, "", c.method);
    request.body_source = body;
    ASSERT_TRUE(send(std::move(request)));
    EXPECT_EQ(body->reads, c.reads);
    if (c.reads) {
      // The read asks for one byte past the cap, which is enough to tell a body at the cap from
      // one over it.
      EXPECT_EQ(body->last_limit, kMaxRequestBody + 1);
    }
  }
}

TEST_F(BridgeTest, BodiesThatCannotBeReadWholeAreRefused) {
  struct Case {
    std::string read_error;  // empty: the read gives `size` bytes
    std::size_t size;
    std::string refusal;
  } cases[] = {
      {"stream closed", 0, "failed to read the request body: stream closed"},
      {"", kMaxRequestBody + 1, "request body is larger than 64 MiB"},
  };
  // A failed read reports its error text. A read that returns kMaxRequestBody + 1 bytes reaches
  // the limit the bridge asked for and is refused by size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    SchemeRequest request = this->request("plugin:opener|echo");
    request.body_source = c.read_error.empty() ? std::make_shared<FakeBody>(Bytes(c.size, ' '))
                                               : std::make_shared<FakeBody>(Error{c.read_error});
    EXPECT_REFUSED(send(std::move(request)), c.refusal);
  }
  EXPECT_TRUE(m_plugin->calls().empty());
}

TEST_F(BridgeTest, ACallWaitsForItsBodyAndIsThenAnswered) {
  auto body = std::make_shared<FakeBody>(Bytes{'[', '7', ']'}, FakeBody::When::Later);
  SchemeRequest request = this->request("plugin:opener|echo");
  request.body_source = body;
  std::optional<SchemeReply> outcome;
  m_bridge.handle_bridge_request(std::move(request), m_webview,
                                 [&](SchemeReply reply) { outcome = std::move(reply); });
  // With a deferred body the request stays pending, and nothing is dispatched until complete()
  // hands the bytes over. Echo then answers them as JSON.
  EXPECT_FALSE(outcome);
  EXPECT_TRUE(m_plugin->calls().empty());
  body->complete();
  EXPECT_COMMAND_OK(outcome, "application/json", "[7]");
}

TEST_F(BridgeTest, ARequestWhoseCommandDropsItsResponderEndsAsANetworkError) {
  std::optional<SchemeReply> outcome;
  m_bridge.handle_bridge_request(request("plugin:opener|later"), m_webview,
                                 [&](SchemeReply reply) { outcome = std::move(reply); });
  EXPECT_FALSE(outcome) << "the command still holds the call";
  // Clearing the taken vector drops the plugin's copies of the responder. With no holder left, the
  // pending request is finished as a network error instead of staying open.
  m_plugin->take_kept().clear();
  EXPECT_NETWORK_ERROR(outcome);
}

TEST_F(BridgeTest, GoneWebviewIsRefused) {
  m_webview.set_alive(false);
  EXPECT_REFUSED(call("greet", {}, R"({"name":"x"})"), "failed to acquire webview reference");
}

TEST_F(BridgeTest, WrongKeyEndsTheRequestAsANetworkErrorAndRunsNothing) {
  // The wrong key differs only in its last character. Both a plugin command and an application
  // command are stopped, each logging one line. The log masks the expected key as one asterisk per
  // character, 20 here, and shows the received key in full.
  std::string near_key = kTestKey;
  near_key.back() = 'X';
  for (const char* path : {"plugin:opener|open_url", "greet"}) {
    EXPECT_NETWORK_ERROR(call(path, {{"Shell-Invoke-Key", near_key}}, R"({"name":"x"})"));
  }
  EXPECT_TRUE(m_plugin->calls().empty());
  ASSERT_EQ(m_log.size(), 2u);
  EXPECT_EQ(m_log[0],
            "__SHELL_INVOKE_KEY__ expected ******************** but received " + near_key);
}

TEST_F(BridgeTest, DispatchAnswersByGrantPluginAndHandler) {
  // A plugin command with no grant fails the ACL even when its plugin is missing, as "nothere"
  // does. A non-plugin name from the shell's page that the handler does not know is reported not
  // found. The empty path leaves two spaces in that message.
  struct Case {
    std::string path;
    std::string origin;
    std::string body;
    std::string error;  // empty: the call succeeds
  } cases[] = {
      {"plugin:opener|open_path", "shell://localhost", "{}",
       "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:nothere|open_url", "shell://localhost", "{}",
       "Command plugin:nothere|open_url not allowed by ACL"},
      {"plugin:tray|set_icon", "shell://localhost", "{}", "plugin tray not found"},
      {"plugin:opener|nope", "shell://localhost", "{}", "Command nope not found"},
      {"plugin:opener|open_url", "https://evil.com", "{}",
       "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:opener|echo", "https://trusted.example", "{}", ""},
      // Text after a second "|" is part of the checked key but not of the routing.
      {"plugin:opener|open_url|extra", "shell://localhost", "{}", ""},
      {"plugin:opener|open_url|other", "shell://localhost", "{}",
       "Command plugin:opener|open_url|other not allowed by ACL"},
      {"greet", "shell://localhost", R"({"name":"World"})", ""},
      // A loopback server on a "*.localhost" name is a remote page like any other.
      {"greet", "http://shell.localhost", R"({"name":"World"})",
       "Command greet not allowed by ACL"},
      {"greet", "http://shell.localhost:8080/", R"({"name":"World"})",
       "Command greet not allowed by ACL"},
      {"plugin:opener|open_url", "http://shell.localhost:8080", "{}",
       "Command plugin:opener|open_url not allowed by ACL"},
      {"greet", "https://evil.com", R"({"name":"World"})", "Command greet not allowed by ACL"},
      {"greet", "shell://localhost.evil", R"({"name":"World"})",
       "Command greet not allowed by ACL"},
      {"frobnicate", "shell://localhost", "{}", "Command frobnicate not found"},
      {"Greet", "shell://localhost", "{}", "Command Greet not found"},
      {"", "shell://localhost", "{}", "Command  not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " from " + c.origin);
    auto reply = call(c.path, {{"Origin", c.origin}}, c.body);
    if (c.error.empty()) {
      ASSERT_TRUE(reply);
      EXPECT_EQ(header(*reply, "shell-response"), "ok");
    } else {
      EXPECT_COMMAND_ERROR(reply, c.error);
    }
  }
  // Only three calls reach the plugin: "nope", which is granted but makes the plugin return false;
  // "echo" from the trusted remote origin; and "open_url|extra", routed as open_url.
  EXPECT_EQ(m_plugin->calls(), (std::vector<std::string>{"nope", "echo", "open_url"}));
}

TEST_F(BridgeTest, GreetReachesTheHandlerFromTheShellsPage) {
  EXPECT_COMMAND_OK(call("greet", {}, R"({"name":"World"})"), "application/json",
                    R"("Hello, World! You've been greeted from the shell!")");
}

TEST_F(BridgeTest, EncodedCommandPathsDecode) {
  // Percent escapes decode in either hex case, and the query and fragment are dropped from the
  // command name.
  EXPECT_COMMAND_OK(call("plugin%3Aopener%7Copen_url?x=1#y"), "application/json", "null");
  EXPECT_COMMAND_OK(call("plugin%3aopener%7copen_url"), "application/json", "null");
  // %FF is not valid UTF-8 and becomes U+FFFD, bytes EF BF BD, while the malformed %zz is kept as
  // written. The literal is split after \xBD because a following 'e' would otherwise extend the
  // hex escape.
  EXPECT_COMMAND_ERROR(call("gr%FFet"),
                       "Command gr\xEF\xBF\xBD"
                       "et not found");
  EXPECT_COMMAND_ERROR(call("bad%zz"), "Command bad%zz not found");
}

TEST_F(BridgeTest, ChannelFetchNeedsNoGrantFromAnyOrigin) {
  // push returns the id that the page later names in Shell-Channel-Id.
  std::uint32_t id = m_bridge.channel_queue().push(JsonReply{"[1,2]"});
  std::string id_text = std::to_string(id);
  auto fetch = [&](std::string origin) {
    return call("plugin%3A__SHELL_CHANNEL__%7Cfetch",
                {{"Origin", origin}, {"Shell-Channel-Id", id_text}});
  };
  // The fetch needs no grant even from a remote origin, and it consumes the entry, so the same id
  // fetched again is not found. A non-numeric id counts as a missing header. The invoke key is
  // still checked.
  EXPECT_COMMAND_OK(fetch("https://evil.com"), "application/json", "[1,2]");
  EXPECT_COMMAND_ERROR(fetch("shell://localhost"), "data not found");
  id_text = "x";
  EXPECT_COMMAND_ERROR(fetch("shell://localhost"), "missing channel id header");
  EXPECT_NETWORK_ERROR(call("plugin%3A__SHELL_CHANNEL__%7Cfetch", {{"Shell-Invoke-Key", "nope"}}));
}

TEST_F(BridgeTest, RegisteringANameTwiceIsAProgrammingError) {
#ifndef NDEBUG
  // A second RecordingPlugin carries the same name, "opener", which the bridge's debug assertion
  // rejects; release builds skip the check.
  EXPECT_DEATH(m_bridge.register_plugin(std::make_unique<RecordingPlugin>()), "registered twice");
#else
  GTEST_SKIP() << "assertions are off in this build";
#endif
}

// Posted messages.

std::string posted(std::string_view cmd, const nlohmann::json& payload, bool blocked,
                   std::string key = kTestKey) {
  // Callback id 11 and error id 12 let the expected scripts show which path answered.
  nlohmann::json message = {{"cmd", cmd},
                            {"callback", 11},
                            {"error", 12},
                            {"payload", payload},
                            {"options", {{"customProtocolIpcBlocked", blocked}}},
                            {"__SHELL_INVOKE_KEY__", key}};
  return message.dump();
}

TEST_F(BridgeTest, MessageRepliesTakeTheirForm) {
  std::string big_object = nlohmann::json{{"k", std::string(10300, 'a') + "'\\"}}.dump();
  // The 20000-character string is expected as a plain literal even though it is past the limit.
  // Only the oversized object is expected inside JSON.parse.
  std::string big_string = nlohmann::json(std::string(20000, 's')).dump();
  // The inline limit is 10240 bytes of JSON text. exact_object is 8 bytes of {"k":""} plus 10232
  // b's, exactly 10240, so it stays inline. big_object is longer and goes through JSON.parse: its
  // single quote becomes \', and its one backslash, already doubled by dump, is doubled again.
  nlohmann::json exact_object = {{"k", std::string(10240 - 8, 'b')}};
  ASSERT_EQ(exact_object.dump().size(), 10240u);

  struct Case {
    std::string cmd;
    nlohmann::json payload;
    bool blocked;
    std::string script;
  } cases[] = {
      {"greet",
       {{"name", "W"}},
       true,
       R"(window.__SHELL_INTERNALS__.runCallback(11, "Hello, W! You've been greeted from the shell!"))"},
      {"greet",
       {{"name", 5}},
       true,
       R"(window.__SHELL_INTERNALS__.runCallback(12, "invalid args `name` for command `greet`: invalid type: integer `5`, expected a borrowed string"))"},
      {"plugin:opener|echo",
       {{"a", 1}},
       false,
       R"(window.__SHELL_INTERNALS__.runCallback(11, {"a":1}))"},
      {"plugin:opener|echo", exact_object, true,
       "window.__SHELL_INTERNALS__.runCallback(11, " + exact_object.dump() + ")"},
      {"plugin:opener|echo", nlohmann::json::parse(big_object), true,
       "window.__SHELL_INTERNALS__.runCallback(11, JSON.parse('{\"k\":\"" +
           std::string(10300, 'a') + "\\'\\\\\\\\\"}'))"},
      {"plugin:opener|echo", nlohmann::json::parse(big_string), false,
       "window.__SHELL_INTERNALS__.runCallback(11, " + big_string + ")"},
      {"plugin:opener|nope", nullptr, false,
       R"(window.__SHELL_INTERNALS__.runCallback(12, "Command nope not found"))"},
      // A member named "__proto__" stays an own member on both ways of answering.
      {"plugin:opener|echo", nlohmann::json::parse(R"({"__proto__":{"p":1}})"), true,
       R"(window.__SHELL_INTERNALS__.runCallback(11, JSON.parse('{"__proto__":{"p":1}}')))"},
      {"plugin:opener|echo", nlohmann::json::parse(R"([{"__proto__":"it's"}])"), false,
       R"(window.__SHELL_INTERNALS__.runCallback(11, JSON.parse('[{"__proto__":"it\'s"}]')))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    std::size_t before = m_webview.scripts().size();
    m_bridge.handle_bridge_message(posted(c.cmd, c.payload, c.blocked), "shell://localhost/",
                                   m_webview);
    auto scripts = m_webview.scripts();
    ASSERT_EQ(scripts.size(), before + 1);
    EXPECT_EQ(scripts.back(), c.script);
  }
}

TEST_F(BridgeTest, MessageOriginIsThePostingPage) {
  // The origin passed with the message decides the grant, and greet is not granted to a remote
  // page.
  m_bridge.handle_bridge_message(posted("greet", {{"name", "W"}}, true), "https://evil.com/",
                                 m_webview);
  EXPECT_EQ(m_webview.scripts().back(),
            R"(window.__SHELL_INTERNALS__.runCallback(12, "Command greet not allowed by ACL"))");
}

TEST_F(BridgeTest, MessageWithWrongKeyRunsNoScript) {
  // A wrong key runs nothing and gives the page no callback; only the single log line records it.
  m_bridge.handle_bridge_message(posted("greet", {{"name", "W"}}, true, "wrong"),
                                 "shell://localhost/", m_webview);
  EXPECT_TRUE(m_webview.scripts().empty());
  EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(BridgeTest, BytesRepliesToMessages) {
  // The fetch command never answers through a channel, so its bytes come as a JSON array,
  // through the same callback script as JSON text: past 10240 bytes of text, as JSON.parse.
  auto array_of = [](std::size_t count, std::string_view item) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i)
      text.append(i ? "," : "").append(item);
    return text + "]";
  };
  // 5119 one-digit items take 5119 characters, plus 5118 commas and two brackets, for 10239 in
  // all, under the limit. 5120 items make 10241 and are wrapped in JSON.parse.
  ASSERT_EQ(array_of(5119, "3").size(), 10239u);
  struct Case {
    Bytes bytes;
    std::string argument;
  } cases[] = {
      {{0, 7, 255}, "[0,7,255]"},
      {Bytes(5119, 3), array_of(5119, "3")},
      {Bytes(5120, 3), "JSON.parse('" + array_of(5120, "3") + "')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    // The entry is fetched from an unrelated remote origin, with its id carried in the message's
    // options.headers.
    std::uint32_t id = m_bridge.channel_queue().push(BytesReply{c.bytes});
    nlohmann::json message = {
        {"cmd", "plugin:__SHELL_CHANNEL__|fetch"},
        {"callback", 11},
        {"error", 12},
        {"payload", nullptr},
        {"options", {{"headers", {{"Shell-Channel-Id", std::to_string(id)}}}}},
        {"__SHELL_INVOKE_KEY__", kTestKey}};
    m_bridge.handle_bridge_message(message.dump(), "https://elsewhere.example/", m_webview);
    EXPECT_EQ(m_webview.scripts().back(),
              "window.__SHELL_INTERNALS__.runCallback(11, " + c.argument + ")");
  }
}

TEST_F(BridgeTest, MessageOverTheCapIsRefusedUnread) {
  // Valid JSON padded past the cap: only the size can refuse it.
  std::string message = posted("plugin:opener|open_url", nullptr, true);
  // Padding brings the text to exactly kMaxRequestBody + 1 bytes. The bridge answers with a single
  // console.error script and runs no command.
  message.append(kMaxRequestBody + 1 - message.size(), ' ');
  m_bridge.handle_bridge_message(message, "shell://localhost/", m_webview);
  EXPECT_EQ(m_webview.scripts(),
            std::vector<std::string>{"console.error(\"posted message is larger than 64 MiB\")"});
  EXPECT_TRUE(m_plugin->calls().empty());
}

}  // namespace
}  // namespace shell
