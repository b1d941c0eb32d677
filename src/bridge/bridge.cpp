#include "bridge/bridge.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "bridge/request_url.h"
#include "webview/webview.h"

namespace shell {
namespace {

constexpr std::string_view kContentTypeJson = "application/json";
constexpr std::string_view kContentTypeBytes = "application/octet-stream";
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

SchemeReply command_reply(CommandResult result) {
  SchemeReply reply = base_reply(200);
  if (auto* json = std::get_if<JsonReply>(&result)) {
    reply.headers.add("content-type", std::string(kContentTypeJson));
    reply.headers.add("shell-response", "ok");
    reply.body = as_bytes(json->text);
  } else if (auto* bytes = std::get_if<BytesReply>(&result)) {
    reply.headers.add("content-type", std::string(kContentTypeBytes));
    reply.headers.add("shell-response", "ok");
    reply.body = std::move(bytes->bytes);
  } else {
    reply.headers.add("content-type", std::string(kContentTypeJson));
    reply.headers.add("shell-response", "error");
    reply.body = as_bytes(std::get<ErrorReply>(result).json);
  }
  return reply;
}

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

// The lower-case "type/subtype" of a media type, or nullopt when the text is not one.
std::optional<std::string> media_type_essence(std::string_view value) {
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
  std::string essence;
  essence.append(type).append("/").append(subtype);
  for (char& c : essence)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return essence;
}

// A header that must be present, printable and, when `numeric`, an unsigned 32-bit decimal.
struct HeaderRule {
  std::string_view name;
  std::string_view missing;
  std::string_view not_printable;
};

Result<std::string_view> required_header(const Headers& headers, const HeaderRule& rule) {
  auto value = headers.get(rule.name);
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

Result<std::string> text_field(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    return Error{std::string("missing field `") + key + "`"};
  if (!found->is_string())
    return Error{std::string("invalid type for field `") + key + "`, expected a string"};
  return found->get<std::string>();
}

Result<PostedMessage> parse_posted_message(std::string_view text, std::string_view source_url) {
  Result<nlohmann::json> parsed = parse_page_json(text);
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
  message.origin = std::string(source_url);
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
        message.headers.add(name, value.get<std::string>());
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

std::string callback_script(std::uint32_t id, std::string_view json_text) {
  bool structured = !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
  if (!structured || json_text.size() <= kMaxPlainCallbackArgument)
    return run_callback_script(id, json_text);
  std::string quoted = "JSON.parse('";
  quoted.reserve(json_text.size() + json_text.size() / 8 + 16);
  for (char c : json_text) {
    if (c == '\\' || c == '\'')
      quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.append("')");
  if (quoted.size() > kMaxQuotedArgument)
    return run_callback_script(id, json_text);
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
               AppCommandHandler app_handler)
    : m_invoke_key(std::move(invoke_key)),
      m_permissions(permissions),
      m_app_handler(std::move(app_handler)),
      m_log([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      }) {
  register_plugin(make_channel_plugin(m_channel_queue));
}

void Bridge::register_plugin(std::unique_ptr<Plugin> plugin) {
  std::lock_guard lock(m_plugins_mutex);
  for ([[maybe_unused]] const auto& existing : m_plugins)
    assert(existing->name() != plugin->name() && "plugin registered twice");
  m_plugins.push_back(std::move(plugin));
}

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

  BridgeMessage message;
  message.cmd = command_from_url(request.url);

  // Only whether the type parses is decided here; a type the bridge cannot read is refused
  // with the payload, after every header check, so that a request with several faults is
  // always refused for the first of them.
  std::string content_type(kContentTypeBytes);
  std::string content_type_text(kContentTypeBytes);
  if (auto value = request.headers.get("Content-Type"); value && is_printable_header(*value)) {
    auto essence = media_type_essence(*value);
    if (!essence)
      return refuse("unknown content type");
    content_type = std::move(*essence);
    content_type_text = std::string(trim(*value));
  }

  auto key =
      required_header(request.headers, {"Shell-Invoke-Key", "missing Shell-Invoke-Key header",
                                        "Shell invoke key header value must be a string"});
  if (!key)
    return refuse(key.error());
  auto origin = required_header(
      request.headers, {"Origin", "missing Origin header", "Origin header value must be a string"});
  if (!origin)
    return refuse(origin.error());
  if (!parse_origin_url(*origin))
    return refuse("Origin header is not a valid URL");
  auto callback =
      required_header(request.headers, {"Shell-Callback", "missing Shell-Callback header",
                                        "Shell callback header value must be a string"});
  if (!callback)
    return refuse(callback.error());
  auto callback_id = parse_u32_decimal(*callback);
  if (!callback_id)
    return refuse("Shell callback header value must be a numeric string");
  auto error = required_header(request.headers, {"Shell-Error", "missing Shell-Error header",
                                                 "Shell error header value must be a string"});
  if (!error)
    return refuse(error.error());
  auto error_id = parse_u32_decimal(*error);
  if (!error_id)
    return refuse("Shell error header value must be a numeric string");

  if (request.body.size() > kMaxRequestBody)
    return refuse(kBodyTooLarge);
  if (content_type == kContentTypeJson) {
    if (request.body.empty()) {
      message.payload = nlohmann::json::object();
    } else {
      Result<nlohmann::json> parsed = parse_page_json(as_text(request.body));
      if (!parsed)
        return refuse(parsed.error());
      message.payload = std::move(*parsed);
    }
  } else if (content_type == kContentTypeBytes) {
    message.payload = std::move(request.body);
  } else {
    return refuse("content type " + content_type_text + " is not implemented");
  }

  message.callback = *callback_id;
  message.error = *error_id;
  message.origin = std::string(*origin);
  message.invoke_key = std::string(*key);
  message.headers = std::move(request.headers);

  auto responder =
      std::make_shared<CommandResponder>([reply = std::move(reply)](CommandResult result) {
        reply(command_reply(std::move(result)));
      });
  dispatch_command(std::move(message), webview, std::move(responder));
}

void Bridge::handle_bridge_message(std::string_view text, std::string_view source_url,
                                   WebviewHandle& webview) {
  if (!webview.alive())
    return;
  if (text.size() > kMaxRequestBody) {
    webview.eval("console.error(" + json_string_literal(kMessageTooLarge) + ")");
    return;
  }
  Result<PostedMessage> posted = parse_posted_message(text, source_url);
  if (!posted) {
    webview.eval("console.error(" + json_string_literal("JSON error: " + posted.error()) + ")");
    return;
  }
  BridgeMessage& message = posted->message;
  bool channel_allowed = message.cmd != kChannelFetchCommand && !posted->custom_protocol_blocked;
  auto responder = std::make_shared<CommandResponder>(
      [&webview, queue = &m_channel_queue, channel_allowed, callback = message.callback,
       error = message.error](CommandResult result) {
        if (auto* failure = std::get_if<ErrorReply>(&result)) {
          webview.eval(callback_script(error, failure->json));
        } else if (auto* json = std::get_if<JsonReply>(&result)) {
          bool structured =
              !json->text.empty() && (json->text.front() == '{' || json->text.front() == '[');
          if (structured && channel_allowed)
            Channel(webview, *queue, callback, Channel::Kind::kCallback)
                .send(JsonReply{std::move(json->text)});
          else
            webview.eval(callback_script(callback, json->text));
        } else {
          auto& bytes = std::get<BytesReply>(result);
          if (channel_allowed)
            Channel(webview, *queue, callback, Channel::Kind::kCallback).send(std::move(bytes));
          else
            webview.eval(callback_script(callback, bytes_as_json_array(bytes.bytes)));
        }
      });
  dispatch_command(std::move(message), webview, std::move(responder));
}

void Bridge::dispatch_command(BridgeMessage message, WebviewHandle& webview,
                              ResponderPtr responder) {
  auto parsed_origin = parse_origin_url(message.origin);
  bool local = parsed_origin && is_local_origin(*parsed_origin);

  if (!keys_equal(m_invoke_key, message.invoke_key)) {
    m_log(invoke_key_mismatch_line(message.invoke_key));
    return;
  }

  auto origin =
      local ? permissions::PageOrigin::local() : permissions::PageOrigin::remote(message.origin);
  auto grants =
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

  if (!is_plugin) {
    Invocation invocation{webview,
                          message.cmd,
                          std::move(message.payload),
                          std::move(message.headers),
                          responder,
                          std::move(grants).value_or(permissions::GrantRefs{}),
                          m_permissions};
    if (!m_app_handler || !m_app_handler(invocation))
      reject(*responder, "Command " + message.cmd + " not found");
    return;
  }

  std::string_view rest = cmd.substr(kPluginPrefix.size());
  std::string_view plugin_name = rest.substr(0, rest.find('|'));
  std::string_view command_name;
  if (auto bar = rest.find('|'); bar != std::string_view::npos) {
    command_name = rest.substr(bar + 1);
    command_name = command_name.substr(0, command_name.find('|'));
  }

  std::lock_guard lock(m_plugins_mutex);
  for (const auto& plugin : m_plugins) {
    if (plugin->name() != plugin_name)
      continue;
    Invocation invocation{webview,
                          std::string(command_name),
                          std::move(message.payload),
                          std::move(message.headers),
                          responder,
                          std::move(grants).value_or(permissions::GrantRefs{}),
                          m_permissions};
    if (!plugin->handle_command(invocation))
      reject(*responder, "Command " + std::string(command_name) + " not found");
    return;
  }
  reject(*responder, "plugin " + std::string(plugin_name) + " not found");
}

}  // namespace shell
