#pragma once
// A run of raw bytes: request and reply bodies, decoded files, message payloads.

#include <cstdint>
#include <string_view>
#include <vector>

namespace shell {

using Bytes = std::vector<std::uint8_t>;

// The bytes seen as text, without a copy.
inline std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes to_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace shell
