#pragma once
// The per-run invoke key: 16 random bytes written as Z85, 20 characters. It lives in memory
// only and is never logged or stored. Calls carry it back; the bridge compares it and logs
// one line for a call that carries another.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// Z85 encoding of a multiple of four bytes (ZeroMQ RFC 32).
std::string z85_encode(std::span<const std::uint8_t> bytes);

std::string make_invoke_key();

inline constexpr std::string_view kInvokeKeyMask = "********************";

// Compares two keys in time that does not depend on where they first differ.
bool keys_equal(std::string_view expected, std::string_view received);

// The mismatch line for a received key: the shell's key masked, the received one escaped and
// cut so that a page cannot write into the log beyond one line.
std::string invoke_key_mismatch_line(std::string_view received);

}  // namespace shell
