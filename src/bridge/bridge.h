#pragma once
// The native side of the command bridge: reads calls from the "ipc" scheme and from posted
// messages, checks them, routes them to a plugin or the application handler and answers.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/executor.h"
#include "base/json_text.h"
#include "bridge/channel.h"
#include "bridge/command.h"
#include "context/permissions/resolved_set.h"
#include "webview/scheme.h"

namespace shell {

class WebviewHandle;

// A posted message is held whole and parsed at once, so it has the same cap as a body.
inline constexpr std::string_view kMessageTooLarge = "posted message is larger than 64 MiB";
// Posted messages above this size in JSON text are handed over through JSON.parse('…').
inline constexpr std::size_t kMaxPlainCallbackArgument = 10240;
// A call whose body, posted text or reply is larger than this is read, written and, when its
// command may run anywhere, carried out on a worker; a smaller one is done where it arrives,
// which costs less than the trip to a worker and back.
inline constexpr std::size_t kMaxInlineCall = 64 * 1024;

// The callback script for `id` with `json_text` as its argument, in its JSON.parse('…') form
// when the text is a large object or array or could hold a member named "__proto__".
std::string callback_script(std::uint32_t id, std::string_view text);

class Bridge {
 public:
  // Where the invoke-key mismatch line goes; standard error unless a test replaces it.
  using LogSink = std::function<void(std::string_view line)>;

  // `executor` says where large calls are read, parsed and written. The default runs every
  // step at once on the calling thread, so that tests and fuzz targets drive the bridge
  // synchronously.
  Bridge(std::string invoke_key, const permissions::ResolvedPermissionSet& permissions,
         AppCommandHandler app_handler, Executor& executor = inline_executor());

  // A duplicate name is a programming error.
  void register_plugin(std::unique_ptr<Plugin> plugin);
  // Where the application handler's commands may run; on the UI thread unless set.
  void set_app_command_thread(CommandThread thread) { m_app_thread = thread; }

  // Called on the UI thread. The header checks are made at once; a body that needs reading is
  // read, and a large one parsed, before the call is dispatched on the UI thread.
  void handle_bridge_request(SchemeRequest request, WebviewHandle& webview, SchemeReplySink reply);
  // Called on the UI thread. Messages are parsed on a worker one after another, and each one's
  // outcome follows on the UI thread in the order they were posted.
  void handle_bridge_message(std::string text, std::string source_url, WebviewHandle& webview);
  // A posted message that the platform left unread because it is larger than the cap; it is
  // refused in its place among the other messages.
  void handle_oversized_message(WebviewHandle& webview);
  void dispatch_command(BridgeMessage message, WebviewHandle& webview, ResponderPtr responder);

  ChannelDataIpcQueue& channel_queue() { return m_channel_queue; }
  void set_log_sink(LogSink sink) { m_log = std::move(sink); }

 private:
  struct CheckedRequest;

  void read_request_body(CheckedRequest call, Result<Bytes> body, WebviewHandle& webview,
                         SchemeReplySink reply);
  // The common step behind dispatch_command, for a call whose origin is already classified.
  // `size` is how many bytes the call arrived in.
  void route(BridgeMessage message, bool local, std::size_t size, WebviewHandle& webview,
             ResponderPtr responder);

  std::string m_invoke_key;
  const permissions::ResolvedPermissionSet& m_permissions;
  AppCommandHandler m_app_handler;
  CommandThread m_app_thread = CommandThread::Ui;
  Executor& m_executor;
  ChannelDataIpcQueue m_channel_queue;
  LogSink m_log;
  SerialQueue m_messages;

  // Held while a plugin is found and called.
  std::mutex m_plugins_mutex;
  std::vector<std::unique_ptr<Plugin>> m_plugins;
};

}  // namespace shell
