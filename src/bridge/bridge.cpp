#include "bridge/bridge.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "base/json_expression.h"
#include "bridge/invoke_key.h"
#include "bridge/posted_message.h"
#include "bridge/request_checks.h"
#include "bridge/request_url.h"
#include "webview/webview.h"

namespace shell {
namespace {

// The longest JSON.parse('…') argument the page's script engine accepts as a string.
constexpr std::size_t kMaxQuotedArgument = 1073741821;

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

}  // namespace

std::string callback_script(std::uint32_t id, std::string_view text) {
  bool structured = !text.empty() && (text.front() == '{' || text.front() == '[');
  if (!structured)
    return run_callback_script(id, text);
  if (text.size() <= kMaxPlainCallbackArgument)
    return run_callback_script(id, json_value_expression(text));
  std::string parsed = json_parse_expression(text);
  if (parsed.size() > kMaxQuotedArgument)
    return run_callback_script(id, text);
  return run_callback_script(id, parsed);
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

// A request whose headers passed the checks, kept while its body is read.
struct Bridge::CheckedRequest {
  std::string cmd;
  CheckedHeaders checked;
  Headers headers;

  // The call, once its payload is read.
  BridgeMessage message(Payload payload) && {
    return {std::move(cmd),
            checked.callback,
            checked.error,
            std::move(checked.origin),
            std::move(payload),
            std::move(headers),
            std::move(checked.invoke_key)};
  }
};

void Bridge::handle_bridge_request(SchemeRequest request, WebviewHandle& webview,
                                   SchemeReplySink reply) {
  if (request.method == "OPTIONS")
    return reply(preflight_reply());
  if (request.method != "POST")
    return reply(text_reply(405, kMethodNotAllowed));
  if (!webview.alive())
    return reply(text_reply(500, "failed to acquire webview reference"));
  Result<CheckedHeaders> checked = check_request_headers(request.headers);
  if (!checked)
    return reply(text_reply(500, checked.error()));
  CheckedRequest call{command_from_url(request.url), std::move(*checked),
                      std::move(request.headers)};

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

  // JSON text of some size is parsed on a worker; bytes are only moved, at once.
  const std::size_t size = body->size();
  const bool local = call.checked.local;
  if (size <= kMaxInlineCall || call.checked.content != ContentKind::Json) {
    Result<Payload> payload = read_payload(call.checked, std::move(*body));
    if (!payload)
      return reply(text_reply(500, payload.error()));
    route(std::move(call).message(std::move(*payload)), local, size, webview,
          std::make_shared<RequestResponder>(std::move(reply), m_executor));
    return;
  }
  m_executor.run_on_worker([this, call = std::move(call), body = std::move(body).value(), &webview,
                            reply = std::move(reply), local, size]() mutable {
    // The text is released in here, on the worker, rather than with the call on the UI thread.
    Result<Payload> payload = read_payload(call.checked, std::move(body));
    if (!payload)
      return reply(text_reply(500, payload.error()));
    m_executor.run_on_ui([this, message = std::move(call).message(std::move(*payload)), local, size,
                          &webview, reply = std::move(reply)]() mutable {
      route(std::move(message), local, size, webview,
            std::make_shared<RequestResponder>(std::move(reply), m_executor));
    });
  });
}

namespace {

// Calls a plugin or the application handler; a handler that has no such command leaves it to
// the bridge's answer, which names the command as the handler was given it.
void call_handler(const std::function<bool(Invocation&)>& handler, Invocation& invocation) {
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
        webview.eval(console_error_script("JSON error: " + posted.error()));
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
        webview.eval(console_error_script(kMessageTooLarge));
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

  // Who answers the command and where it may run. The registry stays locked while a plugin is
  // found and, unless the call goes to a worker, called.
  std::function<bool(Invocation&)> handler;
  CommandThread thread = CommandThread::Ui;
  std::unique_lock lock(m_plugins_mutex, std::defer_lock);
  if (!is_plugin) {
    invocation.command = std::move(message.cmd);
    handler = [this](Invocation& call) { return m_app_handler && m_app_handler(call); };
    thread = m_app_thread;
  } else {
    std::string_view rest = cmd.substr(kPluginPrefix.size());
    std::string_view plugin_name = rest.substr(0, rest.find('|'));
    std::string_view command_name;
    if (auto bar = rest.find('|'); bar != std::string_view::npos) {
      command_name = rest.substr(bar + 1);
      command_name = command_name.substr(0, command_name.find('|'));
    }
    lock.lock();
    Plugin* plugin = nullptr;
    for (const auto& owned : m_plugins)
      if (owned->name() == plugin_name) {
        plugin = owned.get();
        break;
      }
    if (!plugin) {
      reject(*invocation.responder, "plugin " + std::string(plugin_name) + " not found");
      return;
    }
    invocation.command = std::string(command_name);
    handler = [plugin](Invocation& call) { return plugin->handle_command(call); };
    thread = plugin->command_thread(command_name);
  }

  // A large call whose command may run anywhere runs on a worker, so that reading its
  // arguments and making its answer never hold the UI thread.
  if (size > kMaxInlineCall && thread == CommandThread::Any) {
    // Plugins are registered at start-up and live as long as the bridge, so the worker may
    // call one without the registry's lock.
    if (lock.owns_lock())
      lock.unlock();
    m_executor.run_on_worker(
        [handler = std::move(handler), invocation = std::move(invocation)]() mutable {
          call_handler(handler, invocation);
        });
    return;
  }
  call_handler(handler, invocation);
}

}  // namespace shell
