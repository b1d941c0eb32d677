#pragma once
// The scripts the shell sends a page per message: a channel's records, a posted message's
// answer and the report of a refused one, made from the templates in bridge/. They run once
// per message, so they are made with one allocation each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace shell {

inline constexpr std::string_view kChannelPluginName = "__SHELL_CHANNEL__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__SHELL_CHANNEL__|fetch";
inline constexpr std::string_view kChannelIdHeader = "Shell-Channel-Id";

// "window.__SHELL_INTERNALS__.runCallback({id}, {argument})".
std::string run_callback_script(std::uint32_t id, std::string_view argument);

// Bytes written as a JSON array of numbers 0 to 255, as pages receive them in scripts.
std::string bytes_as_json_array(const Bytes& bytes);
// Bytes as an ArrayBuffer expression.
std::string bytes_buffer_expression(const Bytes& bytes);

// A channel message sent inline: `value` (an expression) to the callback, as the record of
// message `index` for an indexed channel.
std::string channel_message_script(std::uint32_t id, std::string_view value,
                                   std::optional<std::uint32_t> index);
// The end record of an indexed channel whose messages are numbered below `index`.
std::string channel_end_script(std::uint32_t id, std::uint32_t index);
// A channel message the page fetches under `data_id` and then hands to the callback.
std::string channel_fetch_script(std::uint32_t id, std::uint32_t data_id,
                                 std::optional<std::uint32_t> index);

// `text` written to the page's console as an error.
std::string console_error_script(std::string_view text);

}  // namespace shell
