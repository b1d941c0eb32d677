#pragma once
// The forms the bridge's answers may take: the rows of the reply table of the "ipc" scheme,
// and the scripts that answer a posted message. Every fuzz target of the bridge holds what it
// sees against these rules; a check gives the first rule that was broken.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_expression.h"
#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/channel.h"
#include "bridge/invoke_key.h"
#include "bridge/request_checks.h"
#include "webview/scheme.h"

namespace shell::fuzzing {

// What the bridge gave back for one request: its replies and the lines it logged.
struct RequestAnswers {
  std::vector<SchemeReply> replies;
  std::vector<std::string> log_lines;
};

// What one posted message caused: the scripts run in the page and the lines logged.
struct MessageAnswers {
  std::vector<std::string> scripts;
  std::vector<std::string> log_lines;
};

namespace answer_rules {

inline constexpr std::string_view kRunCallback = "window.__SHELL_INTERNALS__.runCallback(";
inline constexpr std::string_view kBytesOpen = "new Uint8Array(";
inline constexpr std::string_view kBytesClose = ").buffer";
inline constexpr std::string_view kQuotedOpen = "JSON.parse('";
inline constexpr std::string_view kQuotedClose = "')";
// The scripts of page events (listener records, and the delivery of an event) begin with
// their comment, which no answer script does, and name the page's registry or dispatch
// function.
inline bool is_page_event_script(std::string_view script) {
  return script.starts_with("//") &&
         (script.find("'__internal_unstable_listeners_object_id__'") != std::string_view::npos ||
          script.find("window['__internal_unstable_listeners_function_id__']") !=
              std::string_view::npos);
}

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

inline std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string excerpt(std::string_view text) {
  constexpr std::size_t kShown = 160;
  return std::string(text.substr(0, kShown)) + (text.size() > kShown ? "…" : "");
}

inline bool is_json(std::string_view text) {
  return nlohmann::json::accept(text);
}

inline bool is_structured(std::string_view text) {
  return !text.empty() && (text.front() == '{' || text.front() == '[');
}

// Reads a decimal callback or data id at the front of `text` and drops it from there.
inline std::optional<std::uint32_t> take_id(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  std::optional<std::uint32_t> id = parse_u32_decimal(text.substr(0, digits));
  text.remove_prefix(digits);
  return id;
}

// Each logged line is the one line of a refused invoke key, with the shell's key masked.
inline Result<void> check_log_lines(const std::vector<std::string>& lines) {
  const std::string prefix = invoke_key_mismatch_line("");
  for (const std::string& line : lines)
    if (!line.starts_with(prefix) || line.find('\n') != std::string::npos)
      return Error{"unexpected log line: " + excerpt(line)};
  return {};
}

// One row of the reply table: status, "content-type", "Shell-Response" and whether
// "access-control-allow-headers" is there; absent texts mean the header is absent.
struct ReplyRow {
  std::string_view name;
  int status;
  std::optional<std::string_view> content_type;
  std::optional<std::string_view> shell_response;
  bool allow_headers;
};

inline constexpr ReplyRow kOkJson{"ok JSON", 200, "application/json", "ok", false};
inline constexpr ReplyRow kOkBytes{"ok bytes", 200, "application/octet-stream", "ok", false};
inline constexpr ReplyRow kCommandError{"command error", 200, "application/json", "error", false};
inline constexpr ReplyRow kRefused{"refused", 500, "text/plain", std::nullopt, false};
inline constexpr ReplyRow kMethodRefused{"method refused", 405, "text/plain", std::nullopt, false};
inline constexpr ReplyRow kPreflight{"preflight", 200, std::nullopt, std::nullopt, true};

// The reply's bridge headers by lower-case name, or the rule they break.
inline Result<std::map<std::string, std::string, std::less<>>> reply_headers(
    const SchemeReply& reply) {
  static constexpr std::string_view kKnown[] = {
      "access-control-allow-origin", "access-control-expose-headers",
      "access-control-allow-headers", "content-type", "shell-response"};
  std::map<std::string, std::string, std::less<>> headers;
  for (const auto& [name, value] : reply.headers.entries()) {
    std::string key = lower(name);
    if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
      return Error{"reply header " + name + " is none of the bridge's"};
    if (!is_printable_header(value))
      return Error{"reply header " + name + " is not printable"};
    if (!headers.emplace(key, value).second)
      return Error{"reply header " + name + " appears twice"};
  }
  return headers;
}

}  // namespace answer_rules

// A reply of the "ipc" scheme to a request with `method`: one row of the bridge's reply
// table, with the two headers every row carries, and a body of the row's kind.
inline Result<void> check_request_reply(std::string_view method, const SchemeReply& reply) {
  using namespace answer_rules;
  auto headers = reply_headers(reply);
  if (!headers)
    return Error{headers.error()};
  auto header = [&](std::string_view name) -> std::optional<std::string_view> {
    auto found = headers->find(name);
    if (found == headers->end())
      return std::nullopt;
    return found->second;
  };
  if (header("access-control-allow-origin") != "*")
    return Error{"reply without access-control-allow-origin *"};
  if (header("access-control-expose-headers") != "Shell-Response")
    return Error{"reply without access-control-expose-headers Shell-Response"};

  auto fits = [&](const ReplyRow& row) {
    return reply.status == row.status && header("content-type") == row.content_type &&
           header("shell-response") == row.shell_response &&
           header("access-control-allow-headers").has_value() == row.allow_headers &&
           (!row.allow_headers || header("access-control-allow-headers") == "*");
  };
  std::vector<const ReplyRow*> allowed;
  if (method == "OPTIONS")
    allowed = {&kPreflight};
  else if (method != "POST")
    allowed = {&kMethodRefused};
  else
    allowed = {&kOkJson, &kOkBytes, &kCommandError, &kRefused};
  auto row = std::find_if(allowed.begin(), allowed.end(), [&](auto* row) { return fits(*row); });
  if (row == allowed.end())
    return Error{"reply to " + excerpt(method) + " fits no row: status " +
                 std::to_string(reply.status) + ", content-type " +
                 std::string(header("content-type").value_or("none")) + ", Shell-Response " +
                 std::string(header("shell-response").value_or("none"))};

  std::string_view body = as_text(reply.body);
  if (*row == &kPreflight && !body.empty())
    return Error{"preflight reply with a body"};
  if (*row == &kMethodRefused && body != kMethodNotAllowed)
    return Error{"405 reply with the body " + excerpt(body)};
  if (*row == &kRefused && body.empty())
    return Error{"500 reply without the refusal text"};
  if ((*row == &kOkJson || *row == &kCommandError) && !is_json(body))
    return Error{std::string((*row)->name) + " reply whose body is not JSON: " + excerpt(body)};
  return {};
}

// Every request is answered once. A request whose invoke key is refused is logged once and
// ends as a network error, with no status, header or body for the page to see; no other
// request of a target ends that way.
inline Result<void> check_request_answers(std::string_view method, const RequestAnswers& seen) {
  using namespace answer_rules;
  if (auto lines = check_log_lines(seen.log_lines); !lines)
    return lines;
  if (seen.replies.size() != 1 || seen.log_lines.size() > 1)
    return Error{"a request got " + std::to_string(seen.replies.size()) + " replies and " +
                 std::to_string(seen.log_lines.size()) + " log lines"};
  const SchemeReply& reply = seen.replies.front();
  if (reply.is_network_error() != !seen.log_lines.empty())
    return Error{seen.log_lines.empty() ? "a network error without a refused key"
                                        : "a refused key answered with a reply"};
  if (reply.is_network_error())
    return reply.headers.empty() && reply.body.empty()
               ? Result<void>{}
               : Result<void>{Error{"a network error that carries headers or a body"}};
  return check_request_reply(method, reply);
}

namespace answer_rules {

// The argument of a callback script that answers a message whose ids are `callback` and
// `error`; `channel` tells whether a channel may carry the answer.
inline Result<void> check_callback_argument(std::uint32_t id, std::string_view argument,
                                            std::uint32_t callback, std::uint32_t error,
                                            bool channel) {
  // With both ids equal, an error cannot be told from a success by the script alone.
  bool success_only = id == callback && id != error;
  if (argument.starts_with(kBytesOpen) && argument.ends_with(kBytesClose)) {
    std::string_view list = argument.substr(
        kBytesOpen.size(), argument.size() - kBytesOpen.size() - kBytesClose.size());
    if (!channel || id != callback)
      return Error{"bytes sent inline where no channel may carry them"};
    nlohmann::json bytes = nlohmann::json::parse(list, nullptr, false);
    if (!bytes.is_array() || bytes.size() > kMaxInlineBytes)
      return Error{"inline bytes are not a short list: " + excerpt(list)};
    for (const auto& byte : bytes)
      if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255)
        return Error{"inline bytes hold a value that is no byte: " + excerpt(list)};
    return {};
  }
  if (argument.starts_with(kQuotedOpen) && argument.ends_with(kQuotedClose)) {
    std::string_view quoted = argument.substr(
        kQuotedOpen.size(), argument.size() - kQuotedOpen.size() - kQuotedClose.size());
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\'')
        return Error{"a quote ends the JSON.parse string early: " + excerpt(quoted)};
      if (quoted[i] != '\\') {
        text.push_back(quoted[i]);
        continue;
      }
      if (++i == quoted.size())
        return Error{"the JSON.parse string ends in a lone backslash"};
      // Line breaks between JSON tokens travel as the string's own escapes.
      text.push_back(quoted[i] == 'n' ? '\n' : quoted[i] == 'r' ? '\r' : quoted[i]);
    }
    // A literal would give the same value unless the text is long or could name "__proto__".
    if (!is_structured(text) || !is_json(text) ||
        (text.size() <= kMaxPlainCallbackArgument && !json_may_name_proto(text)))
      return Error{"JSON.parse form for a text that does not need it: " + excerpt(text)};
    if (channel && success_only && text.size() > kMaxInlineJson)
      return Error{"a structured answer passed the channel by"};
    return {};
  }
  if (!is_json(argument))
    return Error{"callback argument is not JSON: " + excerpt(argument)};
  if (is_structured(argument) && json_may_name_proto(argument))
    return Error{"a structured answer that could name \"__proto__\" sent as a literal: " +
                 excerpt(argument)};
  if (is_structured(argument) && argument.size() > kMaxPlainCallbackArgument)
    return Error{"a long structured answer sent without JSON.parse"};
  if (is_structured(argument) && channel && success_only && argument.size() > kMaxInlineJson)
    return Error{"an answer over the channel's inline limit sent inline"};
  return {};
}

// One answer script: a callback script, or the page's fetch of an answer that waits in the
// channel queue.
inline Result<void> check_answer_script(std::string_view script, std::uint32_t callback,
                                        std::uint32_t error, bool channel) {
  std::string fetch_open = "window.__SHELL_INTERNALS__.invoke('";
  fetch_open.append(kChannelFetchCommand)
      .append("', null, { headers: { '")
      .append(kChannelIdHeader)
      .append("': '");
  if (script.starts_with(fetch_open)) {
    std::string_view rest = script.substr(fetch_open.size());
    auto data_id = take_id(rest);
    std::string middle = "' } }).then((response) => ";
    middle.append(kRunCallback);
    if (!data_id || !rest.starts_with(middle))
      return Error{"malformed fetch script: " + excerpt(script)};
    rest.remove_prefix(middle.size());
    auto id = take_id(rest);
    if (!id || rest != ", response)).catch(console.error)")
      return Error{"malformed fetch script: " + excerpt(script)};
    if (!channel || *id != callback)
      return Error{"a fetch script where no channel may carry the answer: " + excerpt(script)};
    return {};
  }
  std::string_view rest = script.substr(kRunCallback.size());
  auto id = take_id(rest);
  if (!id || !rest.starts_with(", ") || !rest.ends_with(")"))
    return Error{"malformed callback script: " + excerpt(script)};
  if (*id != callback && *id != error)
    return Error{"callback script for id " + std::to_string(*id) + ", not the message's"};
  return check_callback_argument(*id, rest.substr(2, rest.size() - 3), callback, error, channel);
}

}  // namespace answer_rules

// Every posted message has one outcome: its refusal written to the page's console, the
// invoke-key line in the log, or one answer script for its callback or error id. Page events
// the message set off may add their own scripts.
inline Result<void> check_message_answers(std::string_view text, const MessageAnswers& seen) {
  using namespace answer_rules;
  if (auto lines = check_log_lines(seen.log_lines); !lines)
    return lines;
  std::size_t outcomes = seen.log_lines.size();
  std::optional<std::string_view> answer;
  for (std::string_view script : seen.scripts) {
    if (is_page_event_script(script))
      continue;
    ++outcomes;
    if (script.starts_with("console.error(") && script.ends_with(")")) {
      nlohmann::json refusal =
          nlohmann::json::parse(script.substr(14, script.size() - 15), nullptr, false);
      if (!refusal.is_string())
        return Error{"console.error without a JSON string: " + excerpt(script)};
    } else if (script.starts_with(kRunCallback) ||
               script.starts_with("window.__SHELL_INTERNALS__.invoke(")) {
      answer = script;
    } else {
      return Error{"script of no known form: " + excerpt(script)};
    }
  }
  if (outcomes != 1)
    return Error{"a posted message had " + std::to_string(outcomes) +
                 " outcomes among refusal, key line and answer"};
  if (!answer)
    return {};
  // The bridge took the message, so it is an object with its fields.
  nlohmann::json message = nlohmann::json::parse(text);
  bool blocked = false;
  if (auto options = message.find("options"); options != message.end() && options->is_object())
    if (auto flag = options->find("customProtocolIpcBlocked");
        flag != options->end() && flag->is_boolean())
      blocked = flag->get<bool>();
  bool channel = message["cmd"].get<std::string>() != kChannelFetchCommand && !blocked;
  return check_answer_script(*answer, message["callback"].get<std::uint32_t>(),
                             message["error"].get<std::uint32_t>(), channel);
}

}  // namespace shell::fuzzing
