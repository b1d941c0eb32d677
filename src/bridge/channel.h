#pragma once
// Channels: a command's way of sending data to a page apart from its one answer. Small
// bodies travel inline in a script; larger ones wait in the queue until the page fetches them
// with the channel-fetch command.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/result.h"
#include "bridge/command.h"
#include "scripts/message_scripts.h"

namespace shell {

class WebviewHandle;

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// Inline limits: bytes below this size, JSON text up to this size.
inline constexpr std::size_t kMaxInlineBytes = 1023;
inline constexpr std::size_t kMaxInlineJson = 8191;

// One body sent on a channel: JSON text or bytes.
using ChannelBody = std::variant<JsonReply, BytesReply>;

// The next data id of the process. Starts at 0 and wraps after 4294967295.
std::uint32_t next_channel_data_id();
// Moves the counter, so that tests can reach the wrap.
void set_next_channel_data_id_for_testing(std::uint32_t id);

// Bodies too large to send inline, each kept under its data id until fetched once.
class ChannelDataIpcQueue {
 public:
  // Stores the body under a fresh data id and returns the id.
  std::uint32_t push(ChannelBody body);
  // Removes and returns the body under `id`.
  std::optional<ChannelBody> take(std::uint32_t id);
  std::size_t size() const;

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<std::uint32_t, ChannelBody> m_entries;
};

// A channel to one page callback. An indexed channel numbers its messages and sends its end
// record when released; the callback channel of a posted message has neither.
//
// The web view and the queue must outlive the channel.
class Channel {
 public:
  enum class Kind { Indexed, Callback };

  Channel(WebviewHandle& webview, ChannelDataIpcQueue& queue, std::uint32_t id, Kind kind);
  ~Channel();
  Channel(Channel&& other) noexcept;
  Channel& operator=(Channel&&) = delete;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // A channel that a page passed as a command argument: "__CHANNEL__:" and its id.
  static Result<Channel> from_arg(const nlohmann::json& value, WebviewHandle& webview,
                                  ChannelDataIpcQueue& queue);

  std::uint32_t id() const { return m_id; }
  // Delivers one body; safe from any thread.
  void send(ChannelBody body);

 private:
  WebviewHandle* m_webview;
  ChannelDataIpcQueue* m_queue;
  std::uint32_t m_id;
  Kind m_kind;
  std::atomic<std::uint32_t> m_index{0};
  bool m_released = false;
};

// The parser of a channel argument's text, "__CHANNEL__:" and the id in digits alone: the
// channel id, or the refusal text. Every command that takes a channel reads it here.
Result<std::uint32_t> parse_channel_id(std::string_view value);

// The built-in plugin "__SHELL_CHANNEL__" with its one command, "fetch".
std::unique_ptr<Plugin> make_channel_plugin(ChannelDataIpcQueue& queue);

}  // namespace shell
