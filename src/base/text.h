#pragma once
// Decoding of addresses as the shell reads them: percent escapes, then lossy UTF-8; and the
// reading of decimal ids.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Each "%" with two hexadecimal digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// The bytes read as UTF-8, each maximal invalid sequence replaced by U+FFFD as the Unicode
// standard recommends.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// An unsigned 32-bit number written as decimal digits alone (leading zeros allowed): no sign,
// no space, nothing after; nullopt for anything else or a number above 4294967295.
std::optional<std::uint32_t> parse_u32_digits(std::string_view text);

}  // namespace shell
