/*
 * Checks requests that reach the bridge over its scheme and builds the replies.
 * check_request_headers collects five headers in one pass and then checks them in a fixed order:
 * content type syntax, invoke key, origin, callback id, error id. The ContentKind it records is
 * later used by read_payload to decode the body, so an unsupported type is refused only then.
 * Every reply builder starts from base_reply, which adds the cross-origin headers the page needs
 * to read the answer.
 */
#include "bridge/request_checks.h"

#include <array>
#include <utility>

#include "base/json_text.h"
#include "base/origin.h"
#include "base/text.h"
#include "bridge/page_json.h"
#include "bridge/request_url.h"

namespace shell {
namespace {

constexpr std::string_view kContentTypeJson = "application/json";
constexpr std::string_view kContentTypeBytes = "application/octet-stream";

// Any origin may read the reply, and Shell-Response is exposed so page script can see the outcome
// header. Four slots cover the most any builder here adds, two base plus two result headers.
SchemeReply base_reply(int status) {
  SchemeReply reply;
  reply.status = status;
  reply.headers.reserve(4);
  reply.headers.add("access-control-allow-origin", "*");
  reply.headers.add("access-control-expose-headers", "Shell-Response");
  return reply;
}

void add_result_headers(SchemeReply& reply, std::string_view content_type,
                        std::string_view outcome) {
  reply.headers.add("content-type", std::string(content_type));
  reply.headers.add("shell-response", std::string(outcome));
}

// Accepts letters, digits and the listed symbols as token characters; space, '/', ';', '=' and '"'
// are not among them, which is what ends tokens in media_type_essence.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Only spaces and tabs are trimmed; other whitespace is left in place.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// The "type/subtype" of a media type as written, or nullopt when the text is not one.
std::optional<std::string_view> media_type_essence(std::string_view value) {
  // Walks the value with cursor `i` in this order: a type token, '/', a subtype token, then any
  // number of ";name=value" parameters whose value is a token or a quoted string.
  // "application/json; charset=utf-8" gives "application/json", a trailing ";" is allowed, and
  // "application/json x" is refused.
  value = trim(value);
  std::size_t i = 0;
  auto token = [&] {
    std::size_t start = i;
    while (i < value.size() && is_token_char(value[i]))
      ++i;
    return value.substr(start, i - start);
  };
  std::string_view type = token();
  if (type.empty() || i >= value.size() || value[i] != '/')
    return std::nullopt;
  ++i;
  std::string_view subtype = token();
  if (subtype.empty())
    return std::nullopt;
  // The essence ends where the subtype token stopped, so parameters and trailing blanks are never
  // part of it.
  std::string_view essence = value.substr(0, i);
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
      ++i;
    if (i == value.size())
      break;
    if (value[i] != ';')
      return std::nullopt;
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
      ++i;
    if (i == value.size())
      break;
    if (token().empty() || i >= value.size() || value[i] != '=')
      return std::nullopt;
    ++i;
    if (i < value.size() && value[i] == '"') {
      ++i;
      while (i < value.size() && value[i] != '"')
        i += value[i] == '\\' ? 2 : 1;
      if (i >= value.size())
        return std::nullopt;
      ++i;
    } else if (token().empty()) {
      return std::nullopt;
    }
  }
  return essence;
}

// The headers the bridge reads, in the order of its checks.
enum BridgeHeader : std::size_t {
  ContentTypeHeader,
  InvokeKeyHeader,
  OriginHeader,
  CallbackHeader,
  ErrorHeader,
  HeaderCount
};
// Lower case, compared against names of any case.
constexpr std::array<std::string_view, HeaderCount> kBridgeHeaderNames = {
    "content-type", "shell-invoke-key", "origin", "shell-callback", "shell-error"};

// The first value of each bridge header, found in one walk over the request's headers.
using BridgeHeaders = std::array<std::optional<std::string_view>, HeaderCount>;

// Only the first occurrence of each header is kept, and later duplicates are ignored. The values
// are views into `headers`, so they are only valid while the request's headers live.
BridgeHeaders find_bridge_headers(const Headers& headers) {
  BridgeHeaders found;
  for (const auto& [name, value] : headers.entries()) {
    for (std::size_t slot = 0; slot < HeaderCount; ++slot) {
      if (!found[slot] && equal_ignoring_ascii_case(name, kBridgeHeaderNames[slot])) {
        found[slot] = value;
        break;
      }
    }
  }
  return found;
}

// A header that must be present and printable.
struct HeaderRule {
  BridgeHeader header;
  std::string_view missing;
  std::string_view not_printable;
};

// Presence is checked before printability, so an absent header reports the `missing` text.
Result<std::string_view> required_header(const BridgeHeaders& headers, const HeaderRule& rule) {
  const auto& value = headers[rule.header];
  if (!value)
    return Error{std::string(rule.missing)};
  if (!is_printable_header(*value))
    return Error{std::string(rule.not_printable)};
  return *value;
}

}  // namespace

Result<CheckedHeaders> check_request_headers(const Headers& request_headers) {
  const BridgeHeaders headers = find_bridge_headers(request_headers);
  CheckedHeaders checked;

  // Only whether the type parses is decided here; a type the bridge cannot read is refused
  // with the payload, after every header check, so that a request with several faults is
  // always refused for the first of them.
  if (const auto& value = headers[ContentTypeHeader]; value && is_printable_header(*value)) {
    // A type that does not parse is refused at once, before any other header. An octet-stream
    // type, an absent header or an unprintable header leaves `content` at its default.
    auto essence = media_type_essence(*value);
    if (!essence)
      return Error{"unknown content type"};
    // The comparison ignores case, so "Application/JSON; charset=utf-8" counts as JSON.
    if (equal_ignoring_ascii_case(*essence, kContentTypeJson)) {
      checked.content = ContentKind::Json;
    } else if (!equal_ignoring_ascii_case(*essence, kContentTypeBytes)) {
      checked.content = ContentKind::Other;
      // The whole trimmed value, parameters included, is kept so that read_payload can name it in
      // its refusal.
      checked.content_type_text = trim(*value);
    }
  }

  auto key = required_header(headers, {InvokeKeyHeader, "missing Shell-Invoke-Key header",
                                       "Shell invoke key header value must be a string"});
  if (!key)
    return Error{key.error()};
  auto origin = required_header(
      headers, {OriginHeader, "missing Origin header", "Origin header value must be a string"});
  if (!origin)
    return Error{origin.error()};
  // The shell's own page, the usual caller, is told apart without parsing its origin.
  bool local = *origin == kPageOrigin;
  if (!local) {
    auto parsed_origin = parse_origin_url(*origin);
    if (!parsed_origin)
      return Error{"Origin header is not a valid URL"};
    local = is_local_origin(*parsed_origin);
  }
  auto callback = required_header(headers, {CallbackHeader, "missing Shell-Callback header",
                                            "Shell callback header value must be a string"});
  if (!callback)
    return Error{callback.error()};
  // An id such as "+12" is accepted as 12, while an empty value or non-digits are refused with the
  // numeric-string message.
  auto callback_id = parse_u32_decimal(*callback);
  if (!callback_id)
    return Error{"Shell callback header value must be a numeric string"};
  auto error = required_header(headers, {ErrorHeader, "missing Shell-Error header",
                                         "Shell error header value must be a string"});
  if (!error)
    return Error{error.error()};
  auto error_id = parse_u32_decimal(*error);
  if (!error_id)
    return Error{"Shell error header value must be a numeric string"};

  // Strings are copied only here, after every check has passed, so no view into the request's
  // headers escapes in the result.
  checked.callback = *callback_id;
  checked.error = *error_id;
  checked.origin = std::string(*origin);
  checked.local = local;
  checked.invoke_key = std::string(*key);
  return checked;
}

Result<Payload> read_payload(const CheckedHeaders& checked, Bytes body) {
  switch (checked.content) {
    case ContentKind::Json: {
      // An empty JSON body counts as an empty object, not as null.
      if (body.empty())
        return Payload(nlohmann::json::object());
      Result<nlohmann::json> parsed = parse_page_json(as_text(body), body.capacity());
      if (!parsed)
        return Error{parsed.error()};
      return Payload(std::move(*parsed));
    }
    case ContentKind::Bytes:
      return Payload(std::move(body));
    case ContentKind::Other:
      break;
  }
  // Only ContentKind::Other reaches here, for example "content type text/plain; charset=utf-8 is
  // not implemented".
  return Error{"content type " + checked.content_type_text + " is not implemented"};
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  // One leading '+' is removed before the digits are parsed.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  return parse_u32_digits(text);
}

SchemeReply preflight_reply() {
  // The preflight answer is 200 and allows any request header, so the bridge's custom headers pass
  // the cross-origin check.
  SchemeReply reply = base_reply(200);
  reply.headers.add("access-control-allow-headers", "*");
  return reply;
}

SchemeReply text_reply(int status, std::string_view text) {
  SchemeReply reply = base_reply(status);
  reply.headers.add("content-type", "text/plain");
  reply.body = to_bytes(text);
  return reply;
}

// The status is 200 even for an error result. The page tells success from failure by the
// shell-response header, which is "ok" or "error", and an error body is always sent as JSON.
SchemeReply command_reply(CommandResult result) {
  SchemeReply reply = base_reply(200);
  if (auto* json = std::get_if<JsonReply>(&result)) {
    add_result_headers(reply, kContentTypeJson, "ok");
    reply.body = to_bytes(json->text);
  } else if (auto* bytes = std::get_if<BytesReply>(&result)) {
    add_result_headers(reply, kContentTypeBytes, "ok");
    reply.body = std::move(bytes->bytes);
  } else {
    add_result_headers(reply, kContentTypeJson, "error");
    reply.body = to_bytes(std::get<ErrorReply>(result).json);
  }
  return reply;
}

SchemeReply value_reply(const nlohmann::json& value) {
  SchemeReply reply = base_reply(200);
  add_result_headers(reply, kContentTypeJson, "ok");
  // The value is serialized straight into the reply body, with no intermediate string.
  append_json(value, reply.body);
  return reply;
}

}  // namespace shell
