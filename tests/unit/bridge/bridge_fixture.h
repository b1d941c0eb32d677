#pragma once
// The bridge under test with the recording plugin and web view, a well-formed request that a
// test changes header by header, and assertions that read replies.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge_fakes.h"
#include "lib/app_command.h"

namespace shell::testing {

inline std::string body_text(const SchemeReply& reply) {
  return std::string(reply.body.begin(), reply.body.end());
}

inline std::string header(const SchemeReply& reply, std::string_view name) {
  return std::string(reply.headers.get(name).value_or("<none>"));
}

// Each macro reads its reply expression once, so a call inside it runs once.

// Refused before dispatch: 500, plain text, the refusal as the body.
#define EXPECT_REFUSED(reply_expression, text)                                  \
  do {                                                                          \
    std::optional<SchemeReply> reply_ = (reply_expression);                     \
    ASSERT_TRUE(reply_.has_value()) << "no reply";                              \
    EXPECT_EQ(reply_->status, 500);                                             \
    EXPECT_EQ(::shell::testing::header(*reply_, "content-type"), "text/plain"); \
    EXPECT_EQ(::shell::testing::header(*reply_, "shell-response"), "<none>");   \
    EXPECT_EQ(::shell::testing::body_text(*reply_), text);                      \
  } while (false)

// Dispatched and answered with an error whose value is the text as a JSON string.
#define EXPECT_COMMAND_ERROR(reply_expression, text)                                           \
  do {                                                                                         \
    std::optional<SchemeReply> reply_ = (reply_expression);                                    \
    ASSERT_TRUE(reply_.has_value()) << "no reply";                                             \
    EXPECT_EQ(reply_->status, 200);                                                            \
    EXPECT_EQ(::shell::testing::header(*reply_, "shell-response"), "error");                   \
    EXPECT_EQ(::shell::testing::body_text(*reply_), nlohmann::json(std::string(text)).dump()); \
  } while (false)

// Not answered at all: the request ends as a network error, and the page sees nothing of it.
#define EXPECT_NETWORK_ERROR(reply_expression)              \
  do {                                                      \
    std::optional<SchemeReply> reply_ = (reply_expression); \
    ASSERT_TRUE(reply_.has_value()) << "left pending";      \
    EXPECT_TRUE(reply_->is_network_error());                \
    EXPECT_TRUE(reply_->headers.empty());                   \
    EXPECT_TRUE(reply_->body.empty());                      \
  } while (false)

#define EXPECT_COMMAND_OK(reply_expression, content_type, body)                 \
  do {                                                                          \
    std::optional<SchemeReply> reply_ = (reply_expression);                     \
    ASSERT_TRUE(reply_.has_value()) << "no reply";                              \
    EXPECT_EQ(reply_->status, 200);                                             \
    EXPECT_EQ(::shell::testing::header(*reply_, "shell-response"), "ok");       \
    EXPECT_EQ(::shell::testing::header(*reply_, "content-type"), content_type); \
    EXPECT_EQ(::shell::testing::body_text(*reply_), body);                      \
  } while (false)

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : m_bridge(kTestKey, m_permissions, handle_app_command) {
    auto plugin = std::make_unique<RecordingPlugin>();
    m_plugin = plugin.get();
    m_bridge.register_plugin(std::move(plugin));
    m_bridge.set_log_sink([this](std::string_view line) { m_log.emplace_back(line); });
  }

  // A well-formed call of `path`; `changes` replaces headers, and a nullopt value removes one.
  std::optional<SchemeReply> call(std::string path,
                                  std::map<std::string, std::optional<std::string>> changes = {},
                                  std::string body = "", std::string method = "POST") {
    return send(request(std::move(path), std::move(changes), std::move(body), std::move(method)));
  }

  SchemeRequest request(std::string path,
                        std::map<std::string, std::optional<std::string>> changes = {},
                        std::string body = "", std::string method = "POST") {
    std::map<std::string, std::optional<std::string>> headers = {
        {"Content-Type", "application/json"},
        {"Shell-Invoke-Key", kTestKey},
        {"Origin", "shell://localhost"},
        {"Shell-Callback", "1"},
        {"Shell-Error", "2"}};
    for (auto& [name, value] : changes)
      headers[name] = value;
    SchemeRequest request;
    request.method = std::move(method);
    request.url = "ipc://localhost/" + path;
    for (auto& [name, value] : headers)
      if (value)
        request.headers.add(name, *value);
    request.body.assign(body.begin(), body.end());
    return request;
  }

  std::optional<SchemeReply> send(SchemeRequest request) {
    std::optional<SchemeReply> outcome;
    m_bridge.handle_bridge_request(std::move(request), m_webview,
                                   [&](SchemeReply reply) { outcome = std::move(reply); });
    return outcome;
  }

  permissions::ResolvedPermissionSet m_permissions = testing::make_test_permissions();
  Bridge m_bridge;
  FakeWebview m_webview;
  RecordingPlugin* m_plugin = nullptr;
  std::vector<std::string> m_log;
};

}  // namespace shell::testing
