#include "bridge/bridge.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <utility>

#include "base/origin.h"
#include "bridge/page_json.h"
#include "bridge/request_url.h"
#include "webview/webview.h"

namespace shell {
namespace {

constexpr std::string_view kContentTypeJson = "application/json";
constexpr std::string_view kContentTypeBytes = "application/octet-stream";
// How a request's body is read: by its content type, bytes when none is given.
enum class ContentKind { kJson, kBytes, kOther };
constexpr std::size_t kMaxLoggedKey = 64;
// The longest JSON.parse('…') argument the page's script engine accepts as a string.
constexpr std::size_t kMaxQuotedArgument = 1073741821;

std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes as_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

SchemeReply base_reply(int status) {
  SchemeReply reply;
  reply.status = status;
  reply.headers.reserve(4);
  reply.headers.add("access-control-allow-origin", "*");
  reply.headers.add("access-control-expose-headers", "Shell-Response");
  return reply;
}

SchemeReply text_reply(int status, std::string_view text) {
  SchemeReply reply = base_reply(status);
  reply.headers.add("content-type", "text/plain");
  reply.body = as_bytes(text);
  return reply;
}

void add_result_headers(SchemeReply& reply, std::string_view content_type,
                        std::string_view outcome) {
  reply.headers.add("content-type", std::string(content_type));
  reply.headers.add("shell-response", std::string(outcome));
}

SchemeReply command_reply(CommandResult result) {
  SchemeReply reply = base_reply(200);
  if (auto* json = std::get_if<JsonReply>(&result)) {
    add_result_headers(reply, kContentTypeJson, "ok");
    reply.body = as_bytes(json->text);
  } else if (auto* bytes = std::get_if<BytesReply>(&result)) {
    add_result_headers(reply, kContentTypeBytes, "ok");
    reply.body = std::move(bytes->bytes);
  } else {
    add_result_headers(reply, kContentTypeJson, "error");
    reply.body = as_bytes(std::get<ErrorReply>(result).json);
  }
  return reply;
}

// The reply of a command that resolved with a JSON value, written straight into the body.
SchemeReply value_reply(const nlohmann::json& value) {
  SchemeReply reply = base_reply(200);
  add_result_headers(reply, kContentTypeJson, "ok");
  append_json(value, reply.body);
  return reply;
}

// Whether writing out `result` is worth a worker: only text is copied, bytes are moved.
bool is_large(const CommandResult& result) {
  if (const auto* json = std::get_if<JsonReply>(&result))
    return json->text.size() > kMaxInlineCall;
  if (const auto* error = std::get_if<ErrorReply>(&result))
    return error->json.size() > kMaxInlineCall;
  return false;
}

bool is_large(const nlohmann::json& value) {
  return json_size_estimate(value, kMaxInlineCall) > kMaxInlineCall;
}

// The responder of a bridge request: it writes the reply of its one request, a large one on a
// worker. Dropped unanswered, it takes the request's sink with it, which ends the request as a
// network error.
class RequestResponder final : public CommandResponder {
 public:
  RequestResponder(SchemeReplySink reply, Executor& executor)
      : m_reply(std::move(reply)), m_executor(executor) {}

 private:
  void deliver(CommandResult result) override {
    if (!is_large(result))
      return m_reply(command_reply(std::move(result)));
    m_executor.run_on_worker([reply = m_reply, result = std::move(result)]() mutable {
      reply(command_reply(std::move(result)));
    });
  }
  void deliver_value(nlohmann::json value) override {
    if (!is_large(value))
      return m_reply(value_reply(value));
    m_executor.run_on_worker(
        [reply = m_reply, value = std::move(value)] { reply(value_reply(value)); });
  }

  SchemeReplySink m_reply;
  Executor& m_executor;
};

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// The "type/subtype" of a media type as written, or nullopt when the text is not one.
std::optional<std::string_view> media_type_essence(std::string_view value) {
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

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i])
      return false;
  }
  return true;
}

// The headers the bridge reads, in the order of its checks.
enum BridgeHeader : std::size_t { kContentType, kInvokeKey, kOrigin, kCallback, kError, kCount };
// Lower case, compared against names of any case.
constexpr std::array<std::string_view, kCount> kBridgeHeaderNames = {
    "content-type", "shell-invoke-key", "origin", "shell-callback", "shell-error"};

// The first value of each bridge header, found in one walk over the request's headers.
using BridgeHeaders = std::array<std::optional<std::string_view>, kCount>;

BridgeHeaders find_bridge_headers(const Headers& headers) {
  BridgeHeaders found;
  for (const auto& [name, value] : headers.entries()) {
    for (std::size_t slot = 0; slot < kCount; ++slot) {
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

Result<std::string_view> required_header(const BridgeHeaders& headers, const HeaderRule& rule) {
  const auto& value = headers[rule.header];
  if (!value)
    return Error{std::string(rule.missing)};
  if (!is_printable_header(*value))
    return Error{std::string(rule.not_printable)};
  return *value;
}

std::string escape_for_log(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    std::string piece;
    if (byte == '\\') {
      piece = "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      piece.assign(1, c);
    } else {
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    if (out.size() + piece.size() > kMaxLoggedKey)
      break;
    out += piece;
  }
  return out;
}

std::string json_string_literal(std::string_view text) {
  return json_text(nlohmann::json(std::string(text)));
}

// A posted message: the call itself and whether a channel may carry its answer.
struct PostedMessage {
  BridgeMessage message;
  bool custom_protocol_blocked = false;
};

Result<std::uint32_t> callback_id(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    return Error{std::string("missing field `") + key + "`"};
  if (found->is_number_unsigned() && found->get<std::uint64_t>() <= 0xFFFFFFFFull)
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
  return Error{std::string("invalid value for field `") + key + "`, expected u32"};
}

Result<std::string> text_field(nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    return Error{std::string("missing field `") + key + "`"};
  if (!found->is_string())
    return Error{std::string("invalid type for field `") + key + "`, expected a string"};
  return std::move(found->get_ref<std::string&>());
}

Result<PostedMessage> parse_posted_message(const std::string& text, std::string source_url) {
  Result<nlohmann::json> parsed = parse_page_json(text, text.capacity());
  if (!parsed)
    return Error{parsed.error()};
  nlohmann::json& object = *parsed;
  if (!object.is_object())
    return Error{"invalid type: expected a message object"};

  PostedMessage posted;
  BridgeMessage& message = posted.message;
  auto cmd = text_field(object, "cmd");
  if (!cmd)
    return Error{cmd.error()};
  auto callback = callback_id(object, "callback");
  if (!callback)
    return Error{callback.error()};
  auto error = callback_id(object, "error");
  if (!error)
    return Error{error.error()};
  auto key = text_field(object, "__SHELL_INVOKE_KEY__");
  if (!key)
    return Error{key.error()};
  message.cmd = std::move(*cmd);
  message.callback = *callback;
  message.error = *error;
  message.invoke_key = std::move(*key);
  message.origin = std::move(source_url);
  if (auto payload = object.find("payload"); payload != object.end())
    message.payload = std::move(*payload);
  else
    message.payload = nlohmann::json();

  if (auto options = object.find("options"); options != object.end() && !options->is_null()) {
    if (!options->is_object())
      return Error{"invalid type for field `options`, expected a map"};
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object())
        return Error{"invalid type for field `headers`, expected a map"};
      for (auto& [name, value] : headers->items()) {
        if (!value.is_string())
          return Error{"invalid type for header `" + name + "`, expected a string"};
        message.headers.add(name, std::move(value.get_ref<std::string&>()));
      }
    }
    if (auto blocked = options->find("customProtocolIpcBlocked");
        blocked != options->end() && !blocked->is_null()) {
      if (!blocked->is_boolean())
        return Error{"invalid type for field `customProtocolIpcBlocked`, expected a boolean"};
      posted.custom_protocol_blocked = blocked->get<bool>();
    }
  }
  return posted;
}

}  // namespace

std::string callback_script(std::uint32_t id, std::string_view text) {
  bool structured = !text.empty() && (text.front() == '{' || text.front() == '[');
  if (!structured || text.size() <= kMaxPlainCallbackArgument)
    return run_callback_script(id, text);
  std::string quoted = "JSON.parse('";
  quoted.reserve(text.size() + text.size() / 8 + 16);
  for (char c : text) {
    if (c == '\\' || c == '\'')
      quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.append("')");
  if (quoted.size() > kMaxQuotedArgument)
    return run_callback_script(id, text);
  return run_callback_script(id, quoted);
}

std::string invoke_key_mismatch_line(std::string_view received) {
  std::string line = "__SHELL_INVOKE_KEY__ expected ";
  line.append(kInvokeKeyMask).append(" but received ").append(escape_for_log(received));
  return line;
}

bool keys_equal(std::string_view expected, std::string_view received) {
  // Every byte of the expected key is read whatever the received one holds, so the time
  // tells nothing about how much of a guess was right.
  unsigned char difference = expected.size() == received.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    unsigned char theirs = i < received.size() ? static_cast<unsigned char>(received[i]) : 0;
    difference |= static_cast<unsigned char>(static_cast<unsigned char>(expected[i]) ^ theirs);
  }
  return difference == 0;
}

Bridge::Bridge(std::string invoke_key, const permissions::ResolvedPermissionSet& permissions,
               AppCommandHandler app_handler, Executor& executor)
    : m_invoke_key(std::move(invoke_key)),
      m_permissions(permissions),
      m_app_handler(std::move(app_handler)),
      m_executor(executor),
      m_log([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      }),
      m_messages(executor) {
  register_plugin(make_channel_plugin(m_channel_queue));
}

void Bridge::register_plugin(std::unique_ptr<Plugin> plugin) {
  std::lock_guard lock(m_plugins_mutex);
  for ([[maybe_unused]] const auto& existing : m_plugins)
    assert(existing->name() != plugin->name() && "plugin registered twice");
  m_plugins.push_back(std::move(plugin));
}

// What the header checks of a request established, kept while its body is read.
struct Bridge::CheckedRequest {
  std::string cmd;
  ContentKind content = ContentKind::kBytes;
  std::string content_type_text;  // of a type the bridge cannot read, for its refusal
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin;
  bool local = false;
  std::string invoke_key;
  Headers headers;
};

void Bridge::handle_bridge_request(SchemeRequest request, WebviewHandle& webview,
                                   SchemeReplySink reply) {
  if (request.method == "OPTIONS") {
    SchemeReply preflight = base_reply(200);
    preflight.headers.add("access-control-allow-headers", "*");
    reply(std::move(preflight));
    return;
  }
  if (request.method != "POST") {
    reply(text_reply(405, kMethodNotAllowed));
    return;
  }
  if (!webview.alive()) {
    reply(text_reply(500, "failed to acquire webview reference"));
    return;
  }
  auto refuse = [&](std::string_view text) { reply(text_reply(500, text)); };

  const BridgeHeaders headers = find_bridge_headers(request.headers);
  CheckedRequest call;

  // Only whether the type parses is decided here; a type the bridge cannot read is refused
  // with the payload, after every header check, so that a request with several faults is
  // always refused for the first of them.
  if (const auto& value = headers[kContentType]; value && is_printable_header(*value)) {
    auto essence = media_type_essence(*value);
    if (!essence)
      return refuse("unknown content type");
    if (equal_ignoring_ascii_case(*essence, kContentTypeJson)) {
      call.content = ContentKind::kJson;
    } else if (!equal_ignoring_ascii_case(*essence, kContentTypeBytes)) {
      call.content = ContentKind::kOther;
      call.content_type_text = trim(*value);
    }
  }

  auto key = required_header(headers, {kInvokeKey, "missing Shell-Invoke-Key header",
                                       "Shell invoke key header value must be a string"});
  if (!key)
    return refuse(key.error());
  auto origin = required_header(
      headers, {kOrigin, "missing Origin header", "Origin header value must be a string"});
  if (!origin)
    return refuse(origin.error());
  // The shell's own page, the usual caller, is told apart without parsing its origin.
  bool local = *origin == kPageOrigin;
  if (!local) {
    auto parsed_origin = parse_origin_url(*origin);
    if (!parsed_origin)
      return refuse("Origin header is not a valid URL");
    local = is_local_origin(*parsed_origin);
  }
  auto callback = required_header(headers, {kCallback, "missing Shell-Callback header",
                                            "Shell callback header value must be a string"});
  if (!callback)
    return refuse(callback.error());
  auto callback_id = parse_u32_decimal(*callback);
  if (!callback_id)
    return refuse("Shell callback header value must be a numeric string");
  auto error = required_header(
      headers, {kError, "missing Shell-Error header", "Shell error header value must be a string"});
  if (!error)
    return refuse(error.error());
  auto error_id = parse_u32_decimal(*error);
  if (!error_id)
    return refuse("Shell error header value must be a numeric string");

  call.cmd = command_from_url(request.url);
  call.callback = *callback_id;
  call.error = *error_id;
  call.origin = std::string(*origin);
  call.local = local;
  call.invoke_key = std::string(*key);
  call.headers = std::move(request.headers);

  if (request.body_source && request.body.empty()) {
    // Only now is the body worth reading: every request refused above leaves it unread.
    std::shared_ptr<RequestBody> source = std::move(request.body_source);
    source->read(kMaxRequestBody + 1, [this, call = std::move(call), &webview,
                                       reply = std::move(reply)](Result<Bytes> body) mutable {
      read_request_body(std::move(call), std::move(body), webview, std::move(reply));
    });
    return;
  }
  read_request_body(std::move(call), std::move(request.body), webview, std::move(reply));
}

void Bridge::read_request_body(CheckedRequest call, Result<Bytes> body, WebviewHandle& webview,
                               SchemeReplySink reply) {
  if (!body) {
    // A body cut short by a read error is never taken for the whole one.
    reply(text_reply(500, "failed to read the request body: " + body.error()));
    return;
  }
  if (body->size() > kMaxRequestBody) {
    reply(text_reply(500, kBodyTooLarge));
    return;
  }

  // Reads the payload by the content type; false when the request was refused.
  auto take_payload = [](CheckedRequest& call, Bytes& body, BridgeMessage& message,
                         const SchemeReplySink& reply) {
    if (call.content == ContentKind::kJson && body.empty()) {
      message.payload = nlohmann::json::object();
    } else if (call.content == ContentKind::kJson) {
      Result<nlohmann::json> parsed = parse_page_json(as_text(body), body.capacity());
      if (!parsed) {
        reply(text_reply(500, parsed.error()));
        return false;
      }
      message.payload = std::move(*parsed);
    } else if (call.content == ContentKind::kBytes) {
      message.payload = std::move(body);
    } else {
      reply(text_reply(500, "content type " + call.content_type_text + " is not implemented"));
      return false;
    }
    message.cmd = std::move(call.cmd);
    message.callback = call.callback;
    message.error = call.error;
    message.origin = std::move(call.origin);
    message.invoke_key = std::move(call.invoke_key);
    message.headers = std::move(call.headers);
    return true;
  };

  // JSON text of some size is parsed on a worker; bytes are only moved, at once.
  const std::size_t size = body->size();
  if (size <= kMaxInlineCall || call.content != ContentKind::kJson) {
    BridgeMessage message;
    if (!take_payload(call, *body, message, reply))
      return;
    route(std::move(message), call.local, size, webview,
          std::make_shared<RequestResponder>(std::move(reply), m_executor));
    return;
  }
  m_executor.run_on_worker([this, call = std::move(call), body = std::move(body).value(), &webview,
                            reply = std::move(reply), take_payload, size]() mutable {
    BridgeMessage message;
    if (!take_payload(call, body, message, reply))
      return;
    // The text is released here, on the worker, rather than with the call on the UI thread.
    Bytes().swap(body);
    m_executor.run_on_ui([this, message = std::move(message), local = call.local, size, &webview,
                          reply = std::move(reply)]() mutable {
      route(std::move(message), local, size, webview,
            std::make_shared<RequestResponder>(std::move(reply), m_executor));
    });
  });
}

namespace {

// Calls a plugin or the application handler; a handler that has no such command leaves it to
// the bridge's answer, which names the command as the handler was given it.
template <class Handler>
void invoke(const Handler& handler, Invocation& invocation) {
  if (!handler(invocation))
    reject(*invocation.responder, "Command " + invocation.command + " not found");
}

// The responder of a posted message: it answers by script or through the callback channel,
// writing a large answer on a worker. Dropped unanswered, nothing reaches the page.
class MessageResponder final : public CommandResponder {
 public:
  MessageResponder(WebviewHandle& webview, ChannelDataIpcQueue& queue, Executor& executor,
                   bool channel_allowed, std::uint32_t callback, std::uint32_t error)
      : m_webview(webview),
        m_queue(queue),
        m_executor(executor),
        m_channel_allowed(channel_allowed),
        m_callback(callback),
        m_error(error) {}

 private:
  struct Target {
    WebviewHandle* webview;
    ChannelDataIpcQueue* queue;
    bool channel_allowed;
    std::uint32_t callback;
    std::uint32_t error;

    void answer(CommandResult result) const {
      if (auto* failure = std::get_if<ErrorReply>(&result)) {
        webview->eval(callback_script(error, failure->json));
      } else if (auto* json = std::get_if<JsonReply>(&result)) {
        bool structured =
            !json->text.empty() && (json->text.front() == '{' || json->text.front() == '[');
        if (structured && channel_allowed)
          Channel(*webview, *queue, callback, Channel::Kind::Callback)
              .send(JsonReply{std::move(json->text)});
        else
          webview->eval(callback_script(callback, json->text));
      } else {
        auto& bytes = std::get<BytesReply>(result);
        if (channel_allowed)
          Channel(*webview, *queue, callback, Channel::Kind::Callback).send(std::move(bytes));
        else
          webview->eval(callback_script(callback, bytes_as_json_array(bytes.bytes)));
      }
    }
  };

  Target target() const { return {&m_webview, &m_queue, m_channel_allowed, m_callback, m_error}; }

  void deliver(CommandResult result) override {
    bool large = is_large(result);
    if (auto* bytes = std::get_if<BytesReply>(&result))
      large = !m_channel_allowed && bytes->bytes.size() > kMaxInlineCall / 4;
    if (!large)
      return target().answer(std::move(result));
    m_executor.run_on_worker([target = target(), result = std::move(result)]() mutable {
      target.answer(std::move(result));
    });
  }
  void deliver_value(nlohmann::json value) override {
    if (!is_large(value))
      return target().answer(JsonReply{json_text(value)});
    m_executor.run_on_worker([target = target(), value = std::move(value)] {
      target.answer(JsonReply{json_text(value)});
    });
  }

  WebviewHandle& m_webview;
  ChannelDataIpcQueue& m_queue;
  Executor& m_executor;
  bool m_channel_allowed;
  std::uint32_t m_callback;
  std::uint32_t m_error;
};

}  // namespace

void Bridge::handle_bridge_message(std::string text, std::string source_url,
                                   WebviewHandle& webview) {
  if (!webview.alive())
    return;
  if (text.size() > kMaxRequestBody) {
    handle_oversized_message(webview);
    return;
  }
  // Parsing, and the release of the text, happen on a worker; the decisions come back to the
  // UI thread. One message at a time, so that outcomes keep the order of the messages.
  m_messages.post([this, text = std::move(text), source_url = std::move(source_url),
                   &webview]() mutable {
    Result<PostedMessage> posted = parse_posted_message(text, std::move(source_url));
    const std::size_t size = text.size();
    std::string().swap(text);
    m_executor.run_on_ui([this, posted = std::move(posted), size, &webview]() mutable {
      if (!webview.alive())
        return;
      if (!posted) {
        webview.eval("console.error(" + json_string_literal("JSON error: " + posted.error()) + ")");
        return;
      }
      BridgeMessage& message = posted->message;
      bool channel_allowed =
          message.cmd != kChannelFetchCommand && !posted->custom_protocol_blocked;
      auto responder = std::make_shared<MessageResponder>(
          webview, m_channel_queue, m_executor, channel_allowed, message.callback, message.error);
      auto parsed_origin = parse_origin_url(message.origin);
      bool local = parsed_origin && is_local_origin(*parsed_origin);
      route(std::move(message), local, size, webview, std::move(responder));
    });
  });
}

void Bridge::handle_oversized_message(WebviewHandle& webview) {
  m_messages.post([this, &webview] {
    m_executor.run_on_ui([&webview] {
      if (webview.alive())
        webview.eval("console.error(" + json_string_literal(kMessageTooLarge) + ")");
    });
  });
}

void Bridge::dispatch_command(BridgeMessage message, WebviewHandle& webview,
                              ResponderPtr responder) {
  auto parsed_origin = parse_origin_url(message.origin);
  bool local = parsed_origin && is_local_origin(*parsed_origin);
  route(std::move(message), local, 0, webview, std::move(responder));
}

void Bridge::route(BridgeMessage message, bool local, std::size_t size, WebviewHandle& webview,
                   ResponderPtr responder) {
  if (!keys_equal(m_invoke_key, message.invoke_key)) {
    m_log(invoke_key_mismatch_line(message.invoke_key));
    // The responder goes unanswered: a request ends as a network error, a message gets
    // nothing.
    return;
  }

  auto origin =
      local ? permissions::PageOrigin::local() : permissions::PageOrigin::remote(message.origin);
  std::optional<permissions::GrantRefs> grants =
      m_permissions.lookup_grants(message.cmd, webview.window_label(), webview.label(), origin);
  bool covers_app_commands = m_permissions.covers_app_commands();

  std::string_view cmd = message.cmd;
  constexpr std::string_view kPluginPrefix = "plugin:";
  bool is_plugin = cmd.starts_with(kPluginPrefix);
  bool needs_grant = true;
  if (!is_plugin && local && !covers_app_commands)
    needs_grant = false;
  if (cmd == kChannelFetchCommand)
    needs_grant = false;
  if (needs_grant && !grants) {
    reject(*responder, "Command " + message.cmd + " not allowed by ACL");
    return;
  }

  Invocation invocation{webview,
                        {},
                        std::move(message.payload),
                        std::move(message.headers),
                        std::move(responder),
                        std::move(grants).value_or(permissions::GrantRefs{}),
                        m_permissions};
  // A large call whose command may run anywhere runs on a worker, so that reading its
  // arguments and making its answer never hold the UI thread.
  const bool large = size > kMaxInlineCall;

  if (!is_plugin) {
    invocation.command = std::move(message.cmd);
    auto handler = [this](Invocation& call) { return m_app_handler && m_app_handler(call); };
    if (large && m_app_thread == CommandThread::Any)
      m_executor.run_on_worker(
          [handler, invocation = std::move(invocation)]() mutable { invoke(handler, invocation); });
    else
      invoke(handler, invocation);
    return;
  }

  std::string_view rest = cmd.substr(kPluginPrefix.size());
  std::string_view plugin_name = rest.substr(0, rest.find('|'));
  std::string_view command_name;
  if (auto bar = rest.find('|'); bar != std::string_view::npos) {
    command_name = rest.substr(bar + 1);
    command_name = command_name.substr(0, command_name.find('|'));
  }

  std::unique_lock lock(m_plugins_mutex);
  for (const auto& owned : m_plugins) {
    Plugin* plugin = owned.get();
    if (plugin->name() != plugin_name)
      continue;
    invocation.command = std::string(command_name);
    auto handler = [plugin](Invocation& call) { return plugin->handle_command(call); };
    if (large && plugin->command_thread(command_name) == CommandThread::Any) {
      // Plugins are registered at start-up and live as long as the bridge, so the worker may
      // call this one without the registry's lock.
      lock.unlock();
      m_executor.run_on_worker(
          [handler, invocation = std::move(invocation)]() mutable { invoke(handler, invocation); });
      return;
    }
    invoke(handler, invocation);
    return;
  }
  reject(*invocation.responder, "plugin " + std::string(plugin_name) + " not found");
}

}  // namespace shell
