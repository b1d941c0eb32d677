#pragma once
// A run of raw bytes: request and reply bodies, decoded files, message payloads.

#include <cstdint>
#include <vector>

namespace shell {

using Bytes = std::vector<std::uint8_t>;

}  // namespace shell
