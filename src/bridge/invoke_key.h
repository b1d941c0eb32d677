#pragma once
// The per-run invoke key: 16 random bytes written as Z85, 20 characters. It lives in memory
// only and is never logged or stored.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace shell {

// Z85 encoding of a multiple of four bytes (ZeroMQ RFC 32).
std::string z85_encode(std::span<const std::uint8_t> bytes);

std::string make_invoke_key();

}  // namespace shell
