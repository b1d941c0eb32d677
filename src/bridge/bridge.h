#pragma once
// The native side of the command bridge: reads calls from the "ipc" scheme and from posted
// messages, checks them, routes them to a plugin or the application handler and answers.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.h"
#include "bridge/command.h"
#include "bridge/json_text.h"
#include "context/permissions/resolved_set.h"
#include "webview/scheme.h"

namespace shell {

class WebviewHandle;

// Texts of the bridge that tests and the platform layer share.
inline constexpr std::string_view kMethodNotAllowed = "only POST and OPTIONS are allowed";
inline constexpr std::string_view kBodyTooLarge = "request body is larger than 64 MiB";
// A posted message is held whole and parsed at once, so it has the same cap as a body.
inline constexpr std::string_view kMessageTooLarge = "posted message is larger than 64 MiB";
inline constexpr std::string_view kInvokeKeyMask = "********************";
// Posted messages above this size in JSON text are handed over through JSON.parse('…').
inline constexpr std::size_t kMaxPlainCallbackArgument = 10240;

// The callback script for `id` with `json_text` as its argument, in its JSON.parse('…') form
// when the text is a large object or array.
std::string callback_script(std::uint32_t id, std::string_view json_text);

class Bridge {
 public:
  // Where the invoke-key mismatch line goes; standard error unless a test replaces it.
  using LogSink = std::function<void(std::string_view line)>;

  Bridge(std::string invoke_key, const permissions::ResolvedPermissionSet& permissions,
         AppCommandHandler app_handler);

  // A duplicate name is a programming error.
  void register_plugin(std::unique_ptr<Plugin> plugin);

  void handle_bridge_request(SchemeRequest request, WebviewHandle& webview, SchemeReplySink reply);
  void handle_bridge_message(std::string_view text, std::string_view source_url,
                             WebviewHandle& webview);
  void dispatch_command(BridgeMessage message, WebviewHandle& webview, ResponderPtr responder);

  ChannelDataIpcQueue& channel_queue() { return m_channel_queue; }
  void set_log_sink(LogSink sink) { m_log = std::move(sink); }

 private:
  std::string m_invoke_key;
  const permissions::ResolvedPermissionSet& m_permissions;
  AppCommandHandler m_app_handler;
  ChannelDataIpcQueue m_channel_queue;
  LogSink m_log;

  // Held while a plugin is found and called.
  std::mutex m_plugins_mutex;
  std::vector<std::unique_ptr<Plugin>> m_plugins;
};

// The mismatch line for a received key: the shell's key masked, the received one escaped and
// cut so that a page cannot write into the log beyond one line.
std::string invoke_key_mismatch_line(std::string_view received);

// Compares two keys in time that does not depend on where they first differ.
bool keys_equal(std::string_view expected, std::string_view received);

}  // namespace shell
