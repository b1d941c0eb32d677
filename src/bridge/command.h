#pragma once
// The shapes of one command call as the bridge, plugins and the application handler share
// them: the message, its headers and payload, the outcome, and the one-shot responder.

#include <atomic>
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
// an answer leaves the call unanswered; for a bridge request that ends the request as a
// network error. Safe to use from any thread.
class CommandResponder {
 public:
  using Sink = std::function<void(CommandResult)>;
  // A responder that hands the outcome to `sink`, JSON values written as text.
  explicit CommandResponder(Sink sink) : m_sink(std::move(sink)) {}
  virtual ~CommandResponder() = default;
  CommandResponder(const CommandResponder&) = delete;
  CommandResponder& operator=(const CommandResponder&) = delete;

  // Delivers the result; true when this was the first answer.
  bool respond(CommandResult result);
  // Answers ok with a JSON value. The transport writes it, where a large value does not hold
  // the UI thread; true when this was the first answer.
  bool resolve(nlohmann::json value);
  bool answered() const { return m_answered.load(std::memory_order_acquire); }

 protected:
  CommandResponder() = default;

 private:
  // Transports override these to deliver the first answer their own way; each runs at most
  // once per responder, on the thread that answered.
  virtual void deliver(CommandResult result);
  virtual void deliver_value(nlohmann::json value);

  std::atomic<bool> m_answered{false};
  Sink m_sink;
};
using ResponderPtr = std::shared_ptr<CommandResponder>;

void reject(CommandResponder& responder, std::string_view text);
void resolve(CommandResponder& responder, nlohmann::json value);

// Where a command may run. Commands that touch the window or the web view need the UI thread;
// the others may also run on a worker, where the bridge sends them when their call is large,
// so that a large call never holds the UI thread.
enum class CommandThread { Ui, Any };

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
  // Where `command` may run; on the UI thread unless the plugin says otherwise.
  virtual CommandThread command_thread(std::string_view /*command*/) const {
    return CommandThread::Ui;
  }
  // Script added to every page, wrapped by the page script set; empty for none.
  virtual std::string_view page_script() const { return {}; }
};

using AppCommandHandler = std::function<bool(Invocation&)>;

}  // namespace shell
