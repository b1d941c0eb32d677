#pragma once
// The shapes of one command call as the bridge, plugins and the application handler share
// them: the message, its headers and payload, the outcome, and the one-shot responder.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "context/permissions/resolved_set.h"
#include "webview/scheme.h"

namespace shell {

class WebviewHandle;

// The arguments of a command: a JSON value, or raw bytes.
using Payload = std::variant<nlohmann::json, Bytes>;

// The outcome of a call: ok with JSON text, ok with bytes, or an error whose value is JSON text.
struct JsonReply {
  std::string text;
};
struct BytesReply {
  Bytes bytes;
};
struct ErrorReply {
  std::string json;
};
using CommandResult = std::variant<JsonReply, BytesReply, ErrorReply>;

// An error whose value is `text` as a JSON string.
CommandResult error_text(std::string_view text);

// A one-shot sink for the outcome of one call, shared by the dispatcher and the command.
// The first answer is delivered; later ones are ignored. A responder that is dropped without
// an answer leaves the call unanswered. Safe to use from any thread.
class CommandResponder {
 public:
  using Sink = std::function<void(CommandResult)>;
  explicit CommandResponder(Sink sink) : m_sink(std::move(sink)) {}

  // Delivers the result; true when this was the first answer.
  bool respond(CommandResult result);
  bool answered() const;

 private:
  mutable std::mutex m_mutex;
  Sink m_sink;
};
using ResponderPtr = std::shared_ptr<CommandResponder>;

void reject(CommandResponder& responder, std::string_view text);
void resolve(CommandResponder& responder, const nlohmann::json& value);

// One command call, whichever transport brought it.
struct BridgeMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin;
  Payload payload;
  Headers headers;
  std::string invoke_key;
};

// What a plugin or the application handler receives for one call.
struct Invocation {
  WebviewHandle& webview;
  std::string command;  // for a plugin the part after "|", for the application the whole cmd
  Payload payload;
  Headers headers;
  ResponderPtr responder;
  // The records that grant the call; they belong to the resolved set, which outlives it.
  permissions::GrantRefs grants;
  // The resolved set, for commands that test a scope.
  const permissions::ResolvedPermissionSet& permissions;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // True when the plugin has the command and has taken over the responder.
  virtual bool handle_command(Invocation& invocation) = 0;
  // Script added to every page, wrapped by the page script set; empty for none.
  virtual std::string_view page_script() const { return {}; }
};

using AppCommandHandler = std::function<bool(Invocation&)>;

}  // namespace shell
