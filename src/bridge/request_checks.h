#pragma once
// The HTTP side of the bridge's "ipc" scheme: the checks of a request's headers, in the order
// that decides which refusal a request with several faults gets, and the replies the bridge
// writes.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/headers.h"
#include "base/result.h"
#include "bridge/command.h"
#include "webview/scheme.h"

namespace shell {

// Texts of the bridge that tests and the platform layer share.
inline constexpr std::string_view kMethodNotAllowed = "only POST and OPTIONS are allowed";
inline constexpr std::string_view kBodyTooLarge = "request body is larger than 64 MiB";

// How a request's body is read: by its content type, bytes when none is given.
enum class ContentKind { Json, Bytes, Other };

// What the header checks of a request established.
struct CheckedHeaders {
  ContentKind content = ContentKind::Bytes;
  std::string content_type_text;  // of a type the bridge cannot read, for its refusal
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin;
  // Whether the origin is one of the shell's own pages.
  bool local = false;
  std::string invoke_key;
};

// Checks the headers of a POST: the content type parses, the invoke key, origin, callback and
// error headers are there and printable, the origin is a URL and the ids are numbers. The
// error is the refusal text of the first check that fails. A content type the bridge cannot
// read is not refused here but with the payload, after every header check.
Result<CheckedHeaders> check_request_headers(const Headers& headers);

// The payload of a checked request's body by its content type, or the refusal text.
Result<Payload> read_payload(const CheckedHeaders& checked, Bytes body);

// An unsigned 32-bit decimal as the bridge's headers carry it: an optional "+" and digits.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// Replies. Every one lets any origin read it and its Shell-Response header.
SchemeReply preflight_reply();
// A refusal or other plain text answer.
SchemeReply text_reply(int status, std::string_view text);
// The answer of a command: JSON text, bytes, or an error value.
SchemeReply command_reply(CommandResult result);
// The answer of a command that resolved with a JSON value, written straight into the body.
SchemeReply value_reply(const nlohmann::json& value);

}  // namespace shell
