#pragma once
// Decoding of addresses as the shell reads them: percent escapes, then UTF-8; and the reading
// of decimal ids.

#include <cstddef>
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

// The UTF-8 sequence that starts at byte `at` of `text` (which must lie inside it). A valid one
// gives its code point and length. Anything else (a stray or missing continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF) is invalid, with the length of the
// maximal broken prefix: at least one byte, and U+FFFD stands for it in utf8_lossy().
struct Utf8Sequence {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Sequence read_utf8(std::string_view text, std::size_t at);

// An unsigned 32-bit number written as decimal digits alone (leading zeros allowed): no sign,
// no space, nothing after; nullopt for anything else or a number above 4294967295.
std::optional<std::uint32_t> parse_u32_digits(std::string_view text);

}  // namespace shell
